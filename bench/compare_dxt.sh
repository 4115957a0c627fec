#!/usr/bin/env bash
# Compares our DXT1/3/5 conversion (lackora --convert, full mip chains) with libsquish's cluster fit
# (directly over our mip chain, and as ImageMagick runs it), ImageMagick's default DDS writer,
# nvcompress -fast and stb_dxt at high quality, on one core (CPU 0), two cores and all cores, on
# pictures that Debian packages ship: photographs, foliage with a cut-out alpha, a smooth alpha,
# pixel art, lettering on a gradient and a rendered sky at 512 x 512 and 1024 x 1024, beside
# 256 x 256 crops of scikit-image's and scipy's photographs and texture-like pictures. Every result
# is decoded by libsquish. The table (PSNR, time, peak memory, the goals) goes to stdout and to
# build-rel/compare_dxt.md, followed by one of the encoders alone over the same chains.
#   bench/compare_dxt.sh [--quick]     --quick leaves out the 1024 x 1024 pictures
set -euo pipefail
quick=0
case "${1:-}" in
    --quick) quick=1 ;;
    "") ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-rel"

"$root/scripts/install-deps.sh" --test imagemagick libnvtt-bin python3-skimage python3-scipy python3-numpy \
    mate-backgrounds extremetuxracer-data endless-sky-data crawl-tiles-data

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLK_BENCH=ON > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target dxt_compare_bench dxt_encode_bench lackora generate_samples samples \
    > /dev/null

pictures="$build/bench-pictures"
rm -rf "$pictures"
mkdir -p "$pictures/256" "$pictures/512" "$pictures/1024"
im=/usr/bin/convert
opaque() { "$im" "${@:1:$#-1}" -colorspace sRGB -type TrueColor -depth 8 "PNG24:${*: -1}"; }
data=$(/usr/bin/python3 -c 'import skimage, os; print(os.path.join(os.path.dirname(skimage.__file__), "data"))')

# 256 x 256 crops.
small="$pictures/256"
crop() { "$im" "$1" -crop 256x256+"$2"+"$3" +repage -colorspace sRGB -type TrueColor "$4"; }
crop "$data/astronaut.png" 128 64 "$small/astronaut.png"
crop "$data/coffee.png" 160 100 "$small/coffee.png"
crop "$data/rocket.jpg" 80 171 "$small/rocket.png"
/usr/bin/python3 - "$small/face.ppm" <<'PY'
import bz2, sys, os, numpy, scipy
path = os.path.join(os.path.dirname(scipy.__file__), "misc", "face.dat")
raw = bz2.decompress(open(path, "rb").read())
face = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(768, 1024, 3)
with open(sys.argv[1], "wb") as out:
    out.write(b"P6 1024 768 255\n" + face.tobytes())
PY
crop "$small/face.ppm" 400 200 "$small/face.png" && rm "$small/face.ppm"
# Texture-like: the sample model's bricks, gravel, coffee with gravel as alpha, and a game's snowy
# fir photographed and cut out (binary alpha with soft edges).
"$im" "$build/samples/Haus/Bilder/Wand.bmp" "$small/bricks.png"
crop "$data/gravel.png" 0 0 "$small/gravel.png"
"$im" "$small/coffee.png" \( "$data/gravel.png" -crop 256x256+0+0 +repage -colorspace gray \) \
    -alpha off -compose copy-opacity -composite "$small/coffee-alpha.png"
"$im" /usr/share/games/etr/objects/snowy_tree1.png "PNG32:$small/snowy-fir.png"

# 1024 x 1024, and the same at 512 x 512 (resized) unless the kind needs otherwise.
for side in 1024 512; do
    out="$pictures/$side"
    size=${side}x$side
    shrink=(-resize "$size")
    [ "$side" = 1024 ] && shrink=()
    nature=/usr/share/backgrounds/mate/nature
    # Photographs: a macro with a blurred background, a dark sky over a road, a wooden surface.
    opaque "$nature/LadyBird.jpg" -crop 1024x1024+1200+300 +repage "${shrink[@]}" "$out/ladybird.png"
    opaque "$nature/Storm.jpg" -crop 1024x1024+448+128 +repage "${shrink[@]}" "$out/storm.png"
    opaque "$nature/Wood.jpg" -crop 1024x1024+768+448 +repage "${shrink[@]}" "$out/wood.png"
    # Foliage with a cut-out: dune grass, the blue sky and sea behind it keyed out.
    "$im" "$nature/Dune.jpg" -crop 1024x1024+328+0 +repage "${shrink[@]}" -colorspace sRGB \
        \( +clone -fx 'r-b>0.1?1:0' \) -alpha off -compose copy-opacity -composite -depth 8 \
        "PNG32:$out/dune-cutout.png"
    # Smooth alpha: a glowing star of a space game, 1000 x 1000 in a transparent margin.
    "$im" /usr/share/games/endless-sky/images/star/wr.png -background none -gravity center -extent 1024x1024 \
        "${shrink[@]}" -depth 8 "PNG32:$out/star-glow.png"
    # Pixel art with a shadow alpha: a game's item tiles, as drawn at 512 and doubled (nearest) at 1024.
    scale=()
    [ "$side" = 1024 ] && scale=(-filter point -resize 200%)
    "$im" /usr/share/crawl/dat/tiles/main.png -crop 512x512+0+0 +repage "${scale[@]}" -depth 8 \
        "PNG32:$out/item-tiles.png"
    # Lettering of several sizes in DejaVu on a gradient with a soft light.
    font=/usr/share/fonts/truetype/dejavu
    opaque -size 1024x1024 gradient:'#12305a'-'#f2b441' \
        \( -size 1024x1024 radial-gradient:'#ffffff80'-'#00000000' \) -compose over -composite \
        -font "$font/DejaVuSans-Bold.ttf" -fill white -pointsize 120 -annotate +60+190 'Bahnhof' \
        -font "$font/DejaVuSerif.ttf" -fill '#202020' -pointsize 64 -annotate +60+330 'Gleis 3 → Nord' \
        -font "$font/DejaVuSansMono.ttf" -fill '#ffe680' -pointsize 36 -annotate +60+460 'RE 1234  10:42  +5' \
        -font "$font/DejaVuSans.ttf" -fill '#c0202a' -pointsize 22 \
        -annotate +60+560 'Bitte Vorsicht an der Bahnsteigkante. Zug fährt ein.' \
        -font "$font/DejaVuSans.ttf" -fill black -pointsize 12 \
        -annotate +60+620 '0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz' \
        -font "$font/DejaVuSans-Bold.ttf" -fill '#0a4a8a' -pointsize 300 -annotate +80+960 'S 7' \
        "${shrink[@]}" "$out/station-sign.png"
    # A rendered sky box face: smooth dark gradients, thin clouds, snowy mountains.
    opaque /usr/share/games/etr/env/etr/evening/frontH.png "${shrink[@]}" "$out/mountain-sky.png"
done

# Opaque pictures in DXT1, those with alpha (and the 256 x 256 crops) in all three formats.
three=DXT1,DXT3,DXT5
arguments=(--formats "$three" "$small"/*.png)
sides=(512 1024)
[ $quick -eq 1 ] && sides=(512)
for side in "${sides[@]}"; do
    arguments+=(--formats DXT1 "$pictures/$side"/{ladybird,storm,wood,station-sign,mountain-sky}.png
        --formats "$three" "$pictures/$side"/{dune-cutout,star-glow,item-tiles}.png)
done

"$build/bench/dxt_compare_bench" --readers "$build/bench-work" "$small/coffee-alpha.png"
"$build/bench/dxt_compare_bench" --compare "$build/bench-work" --table "$build/compare_dxt.md" "${arguments[@]}"

# The encoders alone: the same cases over the same chains, per case ours and libsquish's cluster fit
# on CPU 0, then ours on CPUs 0,1, then ours on CPU 0 while CPU 1 encodes the same, one right after
# the other (this machine's speed moves from minute to minute), three rounds. The bench makes each
# picture's chain itself; the 512 and 1024 files go in under names of their own.
alone="$build/bench-work/encoders"
rm -rf "$alone" && mkdir -p "$alone"
ln -s "$small"/*.png "$alone/"
for side in "${sides[@]}"; do
    for file in "$pictures/$side"/*.png; do ln -s "$file" "$alone/$(basename "$file" .png)-$side.png"; done
done
photos='(ladybird|storm|wood|station-sign|mountain-sky)'
alphas='(dune-cutout|star-glow|item-tiles)'
cases="^Encode/(($(cd "$small" && ls *.png | sed 's/\.png$//' | paste -sd '|'))/256/DXT[135]"
for side in "${sides[@]}"; do cases+="|$photos-$side/$side/DXT1|$alphas-$side/$side/DXT[135]"; done
cases+=")"
for round in 1 2 3; do
    taskset -c 0,1 "$build/bench/dxt_encode_bench" --benchmark_filter="$cases/" --benchmark_min_time=0.2 \
        --benchmark_out="$alone/round-$round.json" --benchmark_out_format=json --one-and-two-cores \
        "$alone"/*.png > /dev/null
done
/usr/bin/python3 - "$alone" <<'PY' | tee -a "$build/compare_dxt.md"
import json, math, statistics, sys
found = {}  # case -> encoder -> real times (ms), one per round
for round in (1, 2, 3):
    for b in json.load(open(f"{sys.argv[1]}/round-{round}.json"))["benchmarks"]:
        if b.get("run_type") == "iteration":
            _, name, side, form, encoder = b["run_name"].split("/")[:5]
            found.setdefault((name.rsplit("-", 1)[0] if side != "256" else name, int(side), form), {}) \
                .setdefault(encoder, []).append(b["real_time"])
print("\n## The encoders alone\n")
print("Over the same chains (`dxt_encode_bench --one-and-two-cores`, three rounds): per case ours and libsquish's "
      "cluster fit on CPU 0, then ours on CPUs 0,1, then ours on CPU 0 while CPU 1 encodes the same, one right after "
      "the other; ms: medians; ×: the other's median over ours, in brackets the least and most of the rounds "
      "paired; bold: below 5x and 1.8x; two-core ceiling: twice CPU 0's speed with CPU 1 busy over its speed alone, "
      "the most two cores can give here. Load at the end: "
      + ", ".join(open("/proc/loadavg").read().split()[:3]) + ".\n")
print("| picture | size | format | ours 1c ms | squish 1c ms | one core × squish | ours 2c ms | two cores × one | "
      "two-core ceiling |")
print("|---|---|---|--:|--:|--:|--:|--:|--:|")
bold = lambda text, met: text if met else "**" + text + "**"
squish, cores, ceilings = [], [], []
for key in sorted(found, key=lambda k: (k[1], k[0], k[2])):
    ours, theirs, two, twinned = (found[key].get(e) for e in
                                  ("ours-1-core", "squish-cluster-1-core", "ours-2-cores", "ours-1-core-twinned"))
    if not ours or not theirs or not two or not twinned:
        continue
    ratio = statistics.median(theirs) / statistics.median(ours)
    paired = [b / a for a, b in zip(ours, theirs)]
    scale = statistics.median(ours) / statistics.median(two)
    scaled = [a / b for a, b in zip(ours, two)]
    ceiling = 2 * statistics.median(ours) / statistics.median(twinned)
    squish.append(ratio), cores.append(scale), ceilings.append(ceiling)
    print(f"| {key[0]} | {key[1]}x{key[1]} | {key[2]} | {statistics.median(ours):.1f} | "
          f"{statistics.median(theirs):.1f} | {bold(f'{ratio:.2f}x', ratio >= 5)} [{min(paired):.2f}–{max(paired):.2f}] | "
          f"{statistics.median(two):.1f} | {bold(f'{scale:.2f}x', scale >= 1.8)} "
          f"[{min(scaled):.2f}–{max(scaled):.2f}] | {ceiling:.2f}x |")
geo = lambda v: math.exp(sum(map(math.log, v)) / len(v))
print(f"| **worst** | | | | | {bold(f'{min(squish):.2f}x', min(squish) >= 5)} | | "
      f"{bold(f'{min(cores):.2f}x', min(cores) >= 1.8)} | {min(ceilings):.2f}x |")
print(f"| **geometric mean** | | | | | {geo(squish):.2f}x | | {geo(cores):.2f}x | {geo(ceilings):.2f}x |")
PY
"$build/bench/dxt_compare_bench" --benchmark_min_time=1
echo "compare_dxt.sh: $((SECONDS / 60)) min $((SECONDS % 60)) s"

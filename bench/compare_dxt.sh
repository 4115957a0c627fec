#!/usr/bin/env bash
# Compares our DXT1/3/5 conversion (full mip chains) with ImageMagick's DDS writer (default and
# cluster fit), stb_dxt at high quality and nvcompress -fast on photographs that Debian ships
# (scikit-image's sample images, scipy's face) and texture-like pictures. Every result is decoded
# by libsquish; the table gives the top level's RGB and alpha PSNR and megapixels per second.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-rel"

"$root/scripts/install-deps.sh" --test imagemagick libnvtt-bin python3-skimage python3-scipy python3-numpy

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLK_BENCH=ON > /dev/null
cmake --build "$build" -j6 --target dxt_compare_bench generate_samples samples > /dev/null

pictures="$build/bench-pictures"
rm -rf "$pictures"
mkdir -p "$pictures"
data=$(/usr/bin/python3 -c 'import skimage, os; print(os.path.join(os.path.dirname(skimage.__file__), "data"))')
# 256 x 256 crops: ImageMagick's cluster fit needs minutes for one 512 x 512 picture.
crop() { /usr/bin/convert "$1" -crop 256x256+"$2"+"$3" +repage -colorspace sRGB -type TrueColor "$4"; }
crop "$data/astronaut.png" 128 64 "$pictures/astronaut.png"
crop "$data/coffee.png" 160 100 "$pictures/coffee.png"
crop "$data/rocket.jpg" 80 180 "$pictures/rocket.png"
/usr/bin/python3 - "$pictures/face.ppm" <<'PY'
import bz2, sys, os, numpy, scipy
path = os.path.join(os.path.dirname(scipy.__file__), "misc", "face.dat")
raw = bz2.decompress(open(path, "rb").read())
face = numpy.frombuffer(raw, dtype=numpy.uint8).reshape(768, 1024, 3)
with open(sys.argv[1], "wb") as out:
    out.write(b"P6 1024 768 255\n" + face.tobytes())
PY
crop "$pictures/face.ppm" 400 200 "$pictures/face.png" && rm "$pictures/face.ppm"
# Texture-like: the sample model's bricks, gravel, and coffee with gravel as alpha (a cut-out).
/usr/bin/convert "$build/samples/Haus/Bilder/Wand.bmp" "$pictures/bricks.png"
crop "$data/gravel.png" 0 0 "$pictures/gravel.png"
/usr/bin/convert "$pictures/coffee.png" \( "$data/gravel.png" -crop 256x256+0+0 +repage -colorspace gray \) \
    -alpha off -compose copy-opacity -composite "$pictures/coffee-alpha.png"

"$build/bench/dxt_compare_bench" --readers "$build/bench-work" "$pictures/coffee-alpha.png"
"$build/bench/dxt_compare_bench" --compare "$build/bench-work" "$pictures"/*.png
"$build/bench/dxt_compare_bench" --benchmark_min_time=1

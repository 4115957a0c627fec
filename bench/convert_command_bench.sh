#!/usr/bin/env bash
# The whole conversion command of two builds side by side, interleaved in one run: each picture and
# format on one core and on two, every run alternating between the builds. Prints the median wall
# time, its spread (lowest to highest), peak memory and the two-core speed-up of each build.
# usage: bench/convert_command_bench.sh BASE_LACKORA NEW_LACKORA CPU CPU2 RUNS PICTURE... [-- FORMAT...]
set -euo pipefail
base=$1 new=$2 one=$3 two=$4 runs=$5
shift 5
pictures=() formats=()
while (($#)) && [[ $1 != -- ]]; do pictures+=("$1"); shift; done
(($#)) && shift
formats=("$@")
((${#formats[@]})) || formats=(DXT1 DXT5)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall seconds and peak kilobytes of one run (time's own seconds are in hundredths only).
run() {
    local cpus=$1 lackora=$2 picture=$3 format=$4 start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$out/time" taskset -c "$cpus" "$lackora" --convert "$picture" \
        --to "$out/out.dds" --format "$format"
    echo "$(echo "$EPOCHREALTIME - $start" | bc -l) $(cat "$out/time")"
}

# Median, lowest and highest of the numbers on stdin.
summary() {
    sort -n | awk '{v[NR] = $1} END {printf "%.4f %.4f %.4f\n", v[int((NR + 1) / 2)], v[1], v[NR]}'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %-5s %-6s %22s %22s %8s\n' picture format cpus "base s (min-max)" "new s (min-max)" "peak MB"
for picture in "${pictures[@]}"; do
    for format in "${formats[@]}"; do
        declare -A median=()
        for cpus in "$one" "$one,$two"; do
            : >"$out/base" && : >"$out/new" && : >"$out/peak"
            for ((i = 0; i < runs; ++i)); do
                run "$cpus" "$base" "$picture" "$format" | cut -d' ' -f1 >>"$out/base"
                run "$cpus" "$new" "$picture" "$format" | tee -a "$out/peak" | cut -d' ' -f1 >>"$out/new"
            done
            read -r bm bl bh < <(summary <"$out/base")
            read -r nm nl nh < <(summary <"$out/new")
            peak=$(cut -d' ' -f2 "$out/peak" | sort -n | tail -1)
            median[$cpus]="$bm $nm"
            printf '%-28s %-5s %-6s %8s (%s-%s) %8s (%s-%s) %8.1f\n' "$(basename "$(dirname "$picture")")/$(basename "$picture")" \
                "$format" "$cpus" "$bm" "$bl" "$bh" "$nm" "$nl" "$nh" "$(echo "$peak / 1024" | bc -l)"
        done
        read -r b1 n1 <<<"${median[$one]}"
        read -r b2 n2 <<<"${median[$one,$two]}"
        printf '%-28s %-5s two cores over one: base %.2fx  new %.2fx\n' "" "$format" \
            "$(echo "$b1 / $b2" | bc -l)" "$(echo "$n1 / $n2" | bc -l)"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

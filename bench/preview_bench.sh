#!/usr/bin/env bash
# The preview benchmark (bench/preview_bench.cpp) on one core and on all cores: builds build-rel,
# then runs each benchmark in a process of its own, so that the peak memory it reports is its own,
# under a virtual display, five repetitions each (mean, median, standard deviation, variation).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-rel"

"$root/scripts/install-deps.sh" --test time
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLK_BENCH=ON > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target preview_bench lackora samples > /dev/null

for cores in one all; do
    pin=()
    [ "$cores" = one ] && pin=(taskset -c 0)
    echo "== $cores core(s); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    for benchmark in startToFirstFrame turningFrame rebuildPreview renderCommand; do
        "${pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/preview_bench" \
            --benchmark_filter="^$benchmark/" --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "^$benchmark/"
    done
done

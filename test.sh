#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test headless (the GUI tests under Xvfb), then gives each fuzz target a few seconds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test
jobs=${JOBS:-$(nproc)}

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLK_SANITIZE=ON -DLK_BENCH=OFF >/dev/null
cmake --build build-test -j "$jobs"

# No tracking of dynamic TLS: a GL driver library unloaded again can leave a stale slot behind that
# the leak check would read and die on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=xcb
ctest --test-dir build-test -L unit_tests --output-on-failure -j "$jobs" --timeout 600
# One at a time: the GUI tests look at the screen they share.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-test -L gui_tests --output-on-failure -j 1 --timeout 600

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
shopt -s nullglob
for target in build-fuzz/fuzz/*_fuzz; do
    echo "fuzz: $(basename "$target")"
    "$target" -max_total_time=3 -print_final_stats=0 2>&1 | tail -n 1
done

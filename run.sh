#!/usr/bin/env bash
# Installs what is missing, builds, and opens the sample model in Lackora's window.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it under a virtual one: xvfb-run -a ./run.sh" >&2
    exit 1
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLK_TESTS=OFF -DLK_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/lackora build/samples/Haus/Haus.body "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and opens the sample model in Lackora.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLK_TESTS=OFF -DLK_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec build/editor/lackora --info build/samples/Haus/Haus.body "$@"

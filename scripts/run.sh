#!/usr/bin/env bash
# Installs the dependencies, builds the machine and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUAFFOMAT_TESTS=OFF -DQUAFFOMAT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quaffomat
exec ./build/quaffomat "$@"

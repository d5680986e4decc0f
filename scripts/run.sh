#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the
# machine and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUAFFOMAT_TESTS=OFF -DQUAFFOMAT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quaffomat
exec ./build/quaffomat "$@"

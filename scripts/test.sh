#!/usr/bin/env bash
# Installs the dependencies, builds the machine and runs every test: in an
# ordinary build (with the page built for the web, tested in a headless
# Chromium against the native program), in a build without the window (and
# without SDL2), and under AddressSanitizer and UndefinedBehaviorSanitizer;
# then each fuzzer briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs="$(nproc)"

bash scripts/web.sh --build-only
# The tests are switched on by name: scripts/run.sh builds the same folder
# without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAFFOMAT_TESTS=ON -DQUAFFOMAT_BENCH=ON \
  -DQUAFFOMAT_WEB_SITE="$PWD/build-web/site" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

# Without the window: no SDL2 wanted, the program headless only.
cmake -S . -B build-headless -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAFFOMAT_WINDOW=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DQUAFFOMAT_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build build-headless -j"$jobs"
ctest --test-dir build-headless --output-on-failure --no-tests=error -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUAFFOMAT_SANITIZE=ON -DQUAFFOMAT_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs"

# The fuzzers, briefly, in a clang build of their own. Each starts from a
# scratch copy of its seed corpus in fuzz/corpus, so the repository keeps only
# the seeds; a failing input is left in build-fuzz/ for replaying.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUAFFOMAT_FUZZ=ON -DQUAFFOMAT_TESTS=OFF -DQUAFFOMAT_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
for source in fuzz/*.cpp; do
  target="$(basename "$source" .cpp)"
  corpus="$(mktemp -d)"
  cp fuzz/corpus/"$target"/* "$corpus"/
  log="build-fuzz/fuzz_$target.log"
  if ./build-fuzz/fuzz/fuzz_"$target" -max_total_time=25 -max_len=1024 \
       -artifact_prefix=build-fuzz/ "$corpus" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep '^Done' "$log")"
    rm -rf "$corpus"
  else
    tail -n 60 "$log"
    echo "fuzz_$target failed: the input is in build-fuzz/, the whole log in $log"
    rm -rf "$corpus"
    exit 1
  fi
done

#!/usr/bin/env bash
# Installs the dependencies, builds the machine and runs every test: in an
# ordinary build (with the page built for the web, tested in a headless
# Chromium against the native program), in a build without the window (with
# SDL2's headers and libraries out of sight where the machine allows), and
# under AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzzer
# briefly.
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

# without_sdl2 COMMAND...: runs COMMAND with SDL2's development files (the
# headers, the libraries to link, the pkg-config, CMake and sdl2-config files,
# as dpkg lists them for libsdl2-dev) out of sight behind empty ones, in a
# mount namespace of its own: the rest of the machine sees them still. A
# library's link resolves to the runtime library, which is then hidden too.
# Where the machine allows no such namespace, COMMAND runs as it is.
without_sdl2() {
  local hide=() as=(--mount) probe
  mapfile -t hide < <(dpkg -L libsdl2-dev 2>/dev/null | grep -v '^/usr/share/' | grep -iE '/[^/]*sdl[^/]*$' || true)
  [ "$(id -u)" -eq 0 ] || as+=(--map-root-user)
  probe="$(mktemp -d)"
  if [ ${#hide[@]} -gt 0 ] && unshare "${as[@]}" --propagation private \
       mount -t tmpfs tmpfs "$probe" 2>/dev/null; then
    rmdir "$probe"
    unshare "${as[@]}" --propagation private bash -c '
      set -euo pipefail
      n=$1; shift
      hidden=()
      for path in "${@:1:n}"; do
        for dir in "${hidden[@]}"; do
          case "$path" in "$dir"/*) continue 2 ;; esac
        done
        if [ -d "$path" ] && [ ! -L "$path" ]; then
          mount -t tmpfs -o size=4k,mode=755 tmpfs "$path"
          hidden+=("$path")
        elif [ -e "$path" ]; then
          mount --bind /dev/null "$path"
        fi
      done
      shift "$n"
      exec "$@"' without_sdl2 "${#hide[@]}" "${hide[@]}" "$@"
  else
    rmdir "$probe"
    echo "test.sh: no mount namespace here, so the headless-only build sees SDL2's files"
    "$@"
  fi
}

# Without the window, and with SDL2 out of sight: the program headless only.
without_sdl2 bash -c '
  cmake -S . -B build-headless -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAFFOMAT_WINDOW=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DQUAFFOMAT_BENCH=OFF --no-warn-unused-cli >/dev/null &&
  cmake --build build-headless -j"$1"' build-headless "$jobs"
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

#!/usr/bin/env bash
# Installs what the machine needs on Debian 12:
#   deps.sh build   what building and running it needs
#   deps.sh web     that, and what building and serving the page for the web needs
#   deps.sh test    that, and what the tests, benchmarks and fuzzers need
set -euo pipefail

# Building and running: the compiler, CMake, the -dev package of every library
# the program links (SDL2 brings its runtime along), and the console font the
# text is made from. build-essential brings dpkg-dev, whose dpkg-shlibdeps
# gives the .deb its dependencies; cpack finds the programs among the
# package's files with file(1).
build=(build-essential cmake pkg-config libsdl2-dev zlib1g-dev libpng-dev libgif-dev libsndfile1-dev
       console-setup-linux file)

# The page: Debian's emscripten, node-acorn for its JavaScript tools, and
# Python to serve the page.
web=(emscripten node-acorn python3)

# The tests: GoogleTest and Google Benchmark, a virtual X display, a window
# manager (for the full screen) and the tools that work and read a window (the
# window benchmark clicks through XTest and watches through DAMAGE; ImageMagick
# reads the window's pictures), clang for the fuzzers, the checkers of the
# installed desktop entry and manual page, and Chromium for the page's test.
test=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils libx11-dev clang
      libclang-rt-14-dev desktop-file-utils groff-base man-db chromium libxtst-dev libxdamage-dev
      imagemagick openbox)

case "${1:-}" in
  build) packages=("${build[@]}") ;;
  web) packages=("${build[@]}" "${web[@]}") ;;
  test) packages=("${build[@]}" "${web[@]}" "${test[@]}") ;;
  *)
    echo "usage: deps.sh build|web|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what the page needs (Debian's emscripten), builds the machine for
# the web into build-web/ and serves build-web/site/ on http://127.0.0.1:8000/.
# With --build-only it stops after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    *) echo "usage: bash scripts/web.sh [--build-only]" >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh web

# Debian's emscripten runs its JavaScript tools under Node, which finds
# Debian's JavaScript modules (acorn among them) only when told where they are.
acorn=""
while IFS= read -r file; do
  case "$file" in */acorn/package.json) acorn="$file" ;; esac
done < <(dpkg -L node-acorn)
if [ -z "$acorn" ]; then
  echo "web.sh: node-acorn is installed without its acorn module" >&2
  exit 1
fi
NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"
export NODE_PATH

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"$(nproc)"
echo "The page is in build-web/site/."
[ "$build_only" -eq 1 ] && exit 0

echo "Serving it on http://127.0.0.1:8000/ (Ctrl+C stops)."
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site

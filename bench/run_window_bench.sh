# Runs the window benchmark on a virtual X display.
# Usage: bash run_window_bench.sh BUILD-DIR [benchmark options...]
set -u
. "$(dirname "$0")/../tests/support/xvfb.sh"

build=${1:?usage: run_window_bench.sh BUILD-DIR [benchmark options...]}
shift
work=$(mktemp -d)
xvfb_pid=""

cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1920x1080
export QUAFFOMAT_BIN="$build/quaffomat"
"$build/bench/window_bench" "$@"

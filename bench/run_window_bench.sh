# Runs the window benchmark on a virtual X display.
# Usage: bash run_window_bench.sh BUILD-DIR [benchmark options...]
set -u
. "$(dirname "$0")/../tests/support/shelltest.sh"

build=${1:?usage: run_window_bench.sh BUILD-DIR [benchmark options...]}
shift

start_xvfb "$work" 1920x1080
export QUAFFOMAT_BIN="$build/quaffomat"
"$build/bench/window_bench" "$@"

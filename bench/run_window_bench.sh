# Runs the window benchmark on a virtual X display of 1280x1024, with a
# window manager when given --wm (openbox), and an audio device that keeps
# time without a sound card (SDL's disk device writing to /dev/null).
# Usage: bash run_window_bench.sh BUILD-DIR [--wm] [ROUNDS]
set -u
. "$(dirname "$0")/../tests/support/shelltest.sh"

build=${1:?usage: run_window_bench.sh BUILD-DIR [--wm] [ROUNDS]}
shift
wm=""
if [ "${1:-}" = "--wm" ]; then
  wm=1
  shift
fi

start_xvfb "$work" 1280x1024
if [ -n "$wm" ]; then
  if ! command -v openbox >/dev/null; then
    echo "FAIL: --wm needs openbox (apt-get install openbox)"
    exit 1
  fi
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
fi
export QUAFFOMAT_BIN="${QUAFFOMAT_BIN:-$build/quaffomat}"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
"$build/bench/window_bench" "$@"
status=$?
[ -n "$wm" ] && kill "$wm_pid" 2>/dev/null
exit $status

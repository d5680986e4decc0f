# Runs the window benchmark on a virtual X display of 1280x1024, with a
# window manager when given --wm (openbox), and for the full screen on a
# second one of 1600x1200 with openbox, which makes the full screen; the audio
# device keeps time without a sound card (SDL's disk device writing to
# /dev/null). Exits 1 when a goal is not met or could not be measured.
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
need openbox xprop

# Starts openbox on the display $DISPLAY and waits until it manages it.
start_openbox() {
  openbox --sm-disable >"$1" 2>&1 &
  wm_pids="$wm_pids $!"
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "FAIL: openbox did not start on $DISPLAY"
  exit 1
}

wm_pids=""
full_xvfb=""
trap 'for p in $wm_pids $full_xvfb; do kill "$p" 2>/dev/null; done; cleanup' EXIT

mkdir "$work/full" "$work/window"
start_xvfb "$work/full" 1600x1200
full_xvfb=$xvfb_pid
start_openbox "$work/full/openbox.log"
export WINDOW_BENCH_FULL_DISPLAY=$DISPLAY

start_xvfb "$work/window" 1280x1024
[ -n "$wm" ] && start_openbox "$work/window/openbox.log"

export QUAFFOMAT_BIN="${QUAFFOMAT_BIN:-$build/quaffomat}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}" SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-/dev/null}"
"$build/bench/window_bench" "$@"

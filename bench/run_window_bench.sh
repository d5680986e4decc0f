# Runs the window benchmark on a virtual X display.
# Usage: bash run_window_bench.sh BUILD-DIR [benchmark options...]
set -u

build=${1:?usage: run_window_bench.sh BUILD-DIR [benchmark options...]}
shift
work=$(mktemp -d)
xvfb_pid=""

cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export QUAFFOMAT_BIN="$build/quaffomat"
"$build/bench/window_bench" "$@"

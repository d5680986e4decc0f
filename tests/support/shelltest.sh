# What the shell tests share: a work folder ($work) cleaned up on exit with
# the program ($prog_pid) and the display ($xvfb_pid) stopped, fail() to count
# a failure in $failures, and a virtual X display.
failures=0
work=$(mktemp -d)
xvfb_pid=""
prog_pid=""

cleanup() {
  if [ -n "$prog_pid" ]; then kill "$prog_pid" 2>/dev/null; wait "$prog_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start_xvfb WORK-FOLDER WIDTHxHEIGHT starts Xvfb on a free display number, exports DISPLAY (and turns off leak reports for the
# desktop's libraries) and sets xvfb_pid for the caller's clean-up; when it
# cannot, it says so and exits 1.
start_xvfb() {
  local work=$1 geometry=$2
  if ! command -v Xvfb >/dev/null; then
    echo "FAIL: Xvfb is not installed (the test set-up installs xvfb)"
    exit 1
  fi
  Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  # In a sanitizer build: the desktop's libraries (D-Bus, the GL driver) keep
  # some memory to the end, which is theirs, not the machine's.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# The machine shows the time of day once its power-on message has scrolled,
# when the clock's minute differs from the 0 it starts with: in the first
# minute of an hour it waits for the next. Tests that wait for that message
# start the program when its power-on, some seconds on, falls outside that
# minute.
past_the_hour() {
  while [ "$(date +%M)" = 00 ] || [ "$(date -d '+10 sec' +%M)" = 00 ]; do sleep 1; done
}

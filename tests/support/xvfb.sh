# A virtual X display for the shell tests and the window benchmark.
# Source it, then: start_xvfb WORK-FOLDER WIDTHxHEIGHT. It starts Xvfb on a
# free display number, exports DISPLAY (and turns off leak reports for the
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

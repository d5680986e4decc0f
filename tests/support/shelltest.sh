# What the shell tests share: a work folder ($work) cleaned up on exit with
# the program ($prog_pid) and the display ($xvfb_pid) stopped, fail() to count
# a failure in $failures, the tools a test needs, a virtual X display, and the
# program ($bin) in a window: started, waited for, its trace and stderr read.
failures=0
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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

# need TOOL...: the test cannot run without each of them; the first one
# missing ends it.
need() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAIL: $tool is not installed (bash scripts/deps.sh test installs it)"
      exit 1
    fi
  done
}

# need_capturefacts: sets facts to the build's reader of the capture files
# (support/tools/capturefacts.cpp), beside the program, or ends the test.
need_capturefacts() {
  facts="$(dirname "$bin")/tests/capturefacts"
  if [ ! -x "$facts" ]; then
    echo "FAIL: $facts is not built (the build's tests folder makes it)"
    exit 1
  fi
}

# build_helper NAME LIBRARY...: builds tests/support/NAME.c into $work/NAME,
# or ends the test.
build_helper() {
  local name=$1
  shift
  if ! cc -o "$work/$name" "$source_dir/tests/support/$name.c" "$@"; then
    echo "FAIL: cannot build $name (its libraries' -dev packages come with the build)"
    exit 1
  fi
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

# launch_window OPTION...: starts the program in a window, its output in
# $work/out and $work/err, and sets prog_pid, and wid to its window once it
# shows; false when none shows within 20 s (a busy machine), the program then
# stopped, so that its window, should it come later, is not taken for the next
# one's, and what it said on stderr shown.
launch_window() {
  "$bin" "$@" >"$work/out" 2>"$work/err" &
  prog_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quaffomat$' | head -n1)
  [ -n "$wid" ] && return 0
  kill -9 "$prog_pid" 2>/dev/null
  wait "$prog_pid" 2>/dev/null
  prog_pid=""
  echo "no window came within 20 s; the program said: $(head -c 500 "$work/err")"
  return 1
}

# await_end WHAT: waits for the program to end, 10 s at most, after which it
# is stopped and WHAT fails; sets rc to its exit status.
await_end() {
  for _ in $(seq 100); do
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$prog_pid" 2>/dev/null; then
    fail "$1: still running 10 s later"
    kill -9 "$prog_pid"
  fi
  wait "$prog_pid"
  rc=$?
  prog_pid=""
}

# expect_quiet WHAT [PATTERN]: stderr says nothing but, on a computer without
# sound, that the machine runs silently (and lines matching PATTERN).
expect_quiet() {
  if grep -vE "^quaffomat: no sound${2:+|$2}" "$work/err" | grep -q .; then
    fail "$1: unexpected errors: $(cat "$work/err")"
  fi
}

# await_traced PATTERN: until the trace ($trace) has a line, the time aside,
# that begins with PATTERN; false when it has none 10 s on.
await_traced() {
  for _ in $(seq 200); do
    grep -q "^[0-9]* $1" "$trace" && return 0
    sleep 0.05
  done
  return 1
}

# expect_replay RECORDING TRACE [STATUS]: the recording, replayed headless,
# gives the trace line for line (the time column aside), says nothing and ends
# with the status (0 unless given: the session's own, when a signal ended it).
# Where the window's minute turned between two clock readings of one pass,
# and a slow machine can make it, the recording says that its replay may show
# another time there: then the ready message's time is left out of the
# comparison, and the replay may say it ended on another picture.
expect_replay() {
  "$bin" --headless --script "$1" --trace "$work/replay.trace" >/dev/null 2>"$work/replay.err"
  rc=$?
  local clock_may_differ=0 mask='s/(Ready To Vend) +[0-9]+:[0-9]+/\1 H:MM/'
  grep -q "^# in the next pass the replay's clock may show another time" "$1" && clock_may_differ=1
  if [ "$clock_may_differ" -eq 1 ] && [ "$rc" -eq 1 ] &&
     grep -q '^quaffomat: the run does not end as recorded' "$work/replay.err" &&
     [ "$(wc -l <"$work/replay.err")" -eq 1 ]; then
    rc=${3:-0}
    : >"$work/replay.err"
  fi
  [ "$rc" -eq "${3:-0}" ] || fail "the replay: exit status $rc, not ${3:-0}: $(cat "$work/replay.err")"
  [ -s "$work/replay.err" ] && fail "the replay wrote on stderr: $(cat "$work/replay.err")"
  cut -d' ' -f2- "$2" >"$work/window.lines"
  cut -d' ' -f2- "$work/replay.trace" >"$work/replay.lines"
  if [ "$clock_may_differ" -eq 1 ]; then
    sed -Ei "$mask" "$work/window.lines" "$work/replay.lines"
  fi
  if ! cmp -s "$work/window.lines" "$work/replay.lines"; then
    fail "the replay's trace differs from the window's"
    diff "$work/window.lines" "$work/replay.lines" | head -n 20
  fi
}

# expect_key_tone WHAT LENGTH FLIPS: the sounded samples of a key tone at
# 48 kHz, from the first to the last that is not 0, and the sign changes among
# them, are 200 Hz for 100 ms and the 2 ms fade: a millisecond or two short,
# or up to ten long when the machine is busy and the end of the tone's pause
# comes late (as it can on a desktop: the tone sounds that long).
expect_key_tone() {
  local what=$1 length=$2 flips=$3 hz
  if [ "$length" -lt 4700 ] || [ "$length" -gt 5300 ]; then
    fail "$what: $length samples sound, not about 4,850"
    return
  fi
  # two sign changes a period; within 5 %
  hz=$((flips * 48000 / 2 / length))
  if [ "$hz" -lt 190 ] || [ "$hz" -gt 210 ]; then
    fail "$what: $hz Hz ($flips sign changes in $length samples), not 200"
  fi
}

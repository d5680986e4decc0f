# SIGHUP, SIGTERM and SIGINT to the program in a window end it as QUIT!!
# does, at any moment: during serving, at rest (asleep in its wait for the
# desktop) and during the power-on scroll: the farewell, the trace whole (every
# line complete, up to what the machine showed last) and status 128 + the
# signal. Each session is recorded, and its recording, replayed headless, is
# signalled at the same moment: the same trace lines and the same status.
# Usage: bash signals_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool
start_xvfb "$work" 1280x1024

trace=$work/trace
rec=$work/session.script
# Starts the program and sets wid to its window.
launch() {
  past_the_hour
  launch_window --scale 1 --trace "$trace" --record "$rec"
}

# A click on the face centred at (x, y), held long enough to be seen.
click() {
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1 sleep 0.15 mouseup 1
}

# Sends the signal and checks the end: status, farewell, a whole trace that
# ends with the line given.
expect_end() {
  local what=$1 sig=$2 status=$3 last=$4
  kill -s "$sig" "$prog_pid"
  await_end "$what: SIG$sig"
  [ "$rc" -eq "$status" ] || fail "$what: exit status $rc, not $status"
  head -n1 "$work/out" | grep -q '^Thanks for using Quaffomat$' || fail "$what: no farewell"
  expect_quiet "$what"
  [ -s "$work/trace" ] || fail "$what: the trace is empty"
  [ -z "$(tail -c1 "$work/trace")" ] || fail "$what: the trace ends in the middle of a line"
  if grep -qvE '^[0-9]+ [a-z]+( |$)' "$work/trace"; then
    fail "$what: the trace has a broken line: $(grep -vE '^[0-9]+ [a-z]+( |$)' "$work/trace" | head -n1)"
  fi
  tail -n1 "$work/trace" | grep -qE "$last" ||
    fail "$what: the trace ends with $(tail -n1 "$work/trace"), not $last"
  grep -Eq "^signal $sig [0-9]+(\.[0-9]{3})?\$" "$rec" || fail "$what: the recording has no signal line"
  expect_replay "$rec" "$trace" "$status"
}

# During serving: a tea with milk paid with 20p and 10p, the signal while the
# drink pours; the serving runs to its end without its pauses, and the
# machine shows the ready message again.
if launch; then
  sleep 3.5  # the power-on scroll and its pause
  click 19 19
  sleep 0.4
  click 19 109
  sleep 0.4
  click 19 109
  sleep 2.5  # the price is wiped in
  click 364 42
  sleep 0.6
  click 424 42
  sleep 4  # the change is paid, the cup drops and the pour begins after 3 s
  expect_end "SIGHUP during serving" HUP 129 '^[0-9]+ message "Ready To Vend'
  grep -q 'button 20' "$work/trace" || fail "SIGHUP during serving: the 10p was not seen"
  grep -q 'reveal "Thank You"' "$work/trace" || fail "SIGHUP during serving: no \"Thank You\""
else
  fail "serving: no window titled Quaffomat"
fi

# At rest, asleep until the desktop or the clock wakes it.
if launch; then
  sleep 4
  expect_end "SIGTERM at rest" TERM 143 '^[0-9]+ message "Ready To Vend'
else
  fail "at rest: no window titled Quaffomat"
fi

# During the power-on scroll and its pause.
if launch; then
  sleep 0.5
  expect_end "SIGINT during the power-on scroll" INT 130 '^[0-9]+ scroll "Power On...System OK"'
else
  fail "scroll: no window titled Quaffomat"
fi

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

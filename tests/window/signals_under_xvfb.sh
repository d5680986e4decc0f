# SIGHUP, SIGTERM and SIGINT to the program in a window end it as QUIT!!
# does, at any moment: during serving, during the change count-down, at rest
# (asleep in its wait for the desktop) and during the power-on scroll: the
# farewell, the trace whole (every line complete, up to what the machine
# showed last) and status 128 + the signal; a second signal while it ends
# stops it at once. Each session is
# recorded, and its recording, replayed headless, is signalled at the same
# moment: the same trace lines and the same status.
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

# During the change count-down: a tea with milk paid with £1, the signal while
# the 75p is counted out coin by coin (a coin every 600 ms, once the change has
# been revealed); the rest of the change and the serving run without their
# pauses.
if launch; then
  sleep 3.5
  click 19 19
  sleep 0.4
  click 19 109
  sleep 0.4
  click 19 109
  sleep 2.5
  click 245 42
  sleep 1.2
  expect_end "SIGTERM during the change count-down" TERM 143 '^[0-9]+ message "Ready To Vend'
  # when a line first shows in the trace, in ms
  at() { grep -m1 -E "^[0-9]+ $1" "$trace" | cut -d' ' -f1; }
  revealed=$(at 'reveal "Change: .0\.75"') paid=$(at 'message "Change: .0\.00"')
  ended=$(tail -n1 "$trace" | cut -d' ' -f1)
  if [ -z "$revealed" ] || [ -z "$paid" ]; then
    fail "SIGTERM during the change count-down: the change was not paid in full"
  elif [ $((paid - revealed)) -ge 2000 ] || [ $((ended - paid)) -ge 1000 ]; then
    fail "SIGTERM during the change count-down: the pauses ran on (change revealed at $revealed ms, paid at $paid, the end at $ended)"
  fi
else
  fail "change count-down: no window titled Quaffomat"
fi

# A second signal while the run ends stops the program at once: no farewell.
# The signal that comes second is the one that ends it (the kernel may hand
# over two at once in either order). The trace holds whole lines, and the
# recording, cut short before its end line, replays without its check.
if launch; then
  sleep 4
  kill -s TERM "$prog_pid"
  kill -s INT "$prog_pid"
  await_end "a second signal while ending"
  [ "$rc" -eq 130 ] || [ "$rc" -eq 143 ] || fail "a second signal while ending: exit status $rc"
  [ -s "$work/out" ] && fail "a second signal while ending: the farewell was printed"
  expect_quiet "a second signal while ending"
  if grep -qvE '^[0-9]+ [a-z]+( |$)' "$trace" || [ -n "$(tail -c1 "$trace")" ]; then
    fail "a second signal while ending: the trace has a broken line"
  fi
  grep -q '^# end:' "$rec" && fail "a second signal while ending: the recording was finished"
  expect_replay "$rec" "$trace"
else
  fail "a second signal: no window titled Quaffomat"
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

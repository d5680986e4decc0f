# The display going away under the program ends the run as closing the window
# does, whatever the program was doing: the farewell, the trace whole, status
# 0. When another client destroys the window nothing more is said; when the X
# server itself goes, one line on stderr says so. Never Xlib's own crash
# message.
# Usage: bash display_gone_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool cc
build_helper otherclient -lX11

# Starts the program and sets wid to its window.
launch() { launch_window --scale 1 --trace "$work/trace"; }

# Waits for the program to end and checks how: status 0, the farewell, a
# whole trace, and on stderr nothing but the lines matching `said`.
expect_end() {
  local what=$1 said=$2
  await_end "$what"
  [ "$rc" -eq 0 ] || fail "$what: exit status $rc"
  head -n1 "$work/out" | grep -q '^Thanks for using Quaffomat$' || fail "$what: no farewell"
  expect_quiet "$what" "$said"
  grep -q 'scroll "Power On...System OK"' "$work/trace" || fail "$what: the trace lost its lines"
  [ -z "$(tail -c1 "$work/trace")" ] || fail "$what: the trace ends in the middle of a line"
}

# Another client destroys the window, at rest and during the power-on scroll.
start_xvfb "$work" 1280x1024
for moment in 4 0.5; do
  if launch; then
    sleep "$moment"
    "$work/otherclient" destroy "$wid" || fail "destroyed: the helper could not reach the window"
    expect_end "window destroyed after $moment s" '^$'
  else
    fail "destroyed: no window titled Quaffomat"
  fi
done

# The X server goes, at rest and during the power-on scroll.
for moment in 4 0.5; do
  if launch; then
    sleep "$moment"
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    expect_end "display gone after $moment s" '^quaffomat: lost the connection to the display; switching off$'
    grep -q '^quaffomat: lost the connection' "$work/err" ||
      fail "display gone after $moment s: nothing said on stderr"
  else
    fail "display gone: no window titled Quaffomat"
  fi
  rm -f "$work/display"
  start_xvfb "$work" 1280x1024
done

# The X server stops answering while the power-on scroll's pictures are being
# sent, then goes: whichever of the program's threads meets the loss first
# (the one sending the picture or the one reading the desktop's events), the
# other does not wait for it for good.
for _ in 1 2 3; do
  if launch_window --scale 2 --trace "$work/trace"; then
    sleep 0.5
    kill -STOP "$xvfb_pid"
    sleep 0.3
    kill -KILL "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    expect_end "display gone while a picture was sent" '^quaffomat: lost the connection to the display; switching off$'
  else
    fail "display gone while a picture was sent: no window titled Quaffomat"
  fi
  rm -f "$work/display"
  start_xvfb "$work" 1280x1024
done

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

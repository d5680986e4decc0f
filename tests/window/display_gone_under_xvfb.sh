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

# server_goes WHAT SCALE MOMENT [frozen]: the X server goes MOMENT seconds
# after a window at SCALE came; frozen, it first stops answering for 0.3 s, so
# that a picture is on its way to it when it goes. A new server follows.
server_goes() {
  local what=$1 scale=$2 moment=$3 frozen=${4:-}
  if launch_window --scale "$scale" --trace "$work/trace"; then
    sleep "$moment"
    if [ -n "$frozen" ]; then
      kill -STOP "$xvfb_pid"
      sleep 0.3
      kill -KILL "$xvfb_pid"
    else
      kill "$xvfb_pid"
    fi
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    expect_end "$what" '^quaffomat: lost the connection to the display; switching off$'
    grep -q '^quaffomat: lost the connection' "$work/err" || fail "$what: nothing said on stderr"
  else
    fail "$what: no window titled Quaffomat"
  fi
  rm -f "$work/display"
  start_xvfb "$work" 1280x1024
}

# The X server goes, at rest and during the power-on scroll.
for moment in 4 0.5; do
  server_goes "display gone after $moment s" 1 "$moment"
done

# The X server stops answering while the power-on scroll's pictures are being
# sent, then goes: whichever of the program's threads meets the loss first
# (the one sending the picture or the one reading the desktop's events), the
# other does not wait for it for good.
for _ in 1 2 3; do
  server_goes "display gone while a picture was sent" 2 0.5 frozen
done

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

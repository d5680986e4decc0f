# F11 and Alt+Enter switch the window to the full screen and back, under a
# window manager: full, the machine fills the screen at the largest whole
# multiple that fits, centred, every dot a square of the picture and the rest
# black; back, the window has its size again; neither key works a button.
# --fullscreen opens it full. With no window manager (bare X, as on a kiosk)
# nobody acts on the request: the window covers the screen by itself, and
# goes back.
# Usage: bash fullscreen_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb openbox xprop xdotool xwininfo import compare convert
start_xvfb "$work" 1280x1024
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# The machine's picture after its power-on; the display, which scrolls and
# then shows the time of day, is left out of every comparison.
printf '%s\n' 'wait 3000' "screenshot $work/headless.png" >"$work/rest.script"
"$bin" --headless --script "$work/rest.script" >/dev/null || fail "the headless run failed"

launch() { launch_window "$@" --trace "$work/trace"; }

# Waits until the window is WIDTHxHEIGHT.
await_size() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p')" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Checks that the screen holds the machine's picture at SCALE with its top
# left corner at X,Y; the display is masked in both.
expect_picture() {
  local what=$1 scale=$2 x=$3 y=$4 differ
  sleep 0.5
  import -window root "$work/screen.png"
  local mask=(-fill black -draw "rectangle $((100 * scale)) $((86 * scale)) $((630 * scale)) $((123 * scale))")
  convert "$work/headless.png" -sample "$((100 * scale))%" "${mask[@]}" "$work/expected.png"
  convert "$work/screen.png" -crop "$((640 * scale))x$((480 * scale))+$x+$y" +repage "${mask[@]}" \
    "$work/got.png"
  differ=$(compare -metric AE "$work/expected.png" "$work/got.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$what: $differ pixels differ from the machine's picture at $scale times"
}

# Checks that the screen is black above and below the picture at 2 times.
expect_bars() {
  local rows
  for rows in 1280x32+0+0 1280x32+0+992; do
    [ "$(convert "$work/screen.png" -crop "$rows" +repage -format '%[fx:maxima]' info:)" = 0 ] ||
      fail "$1: the screen is not black at $rows"
  done
}

if launch --scale 1; then
  sleep 3
  xdotool windowactivate --sync "$wid"
  xdotool mousemove 1279 1023  # the pointer off the picture
  xdotool key --clearmodifiers F11
  if await_size 1280x1024; then
    # 1280x960, centred: 32 rows of black above and below.
    expect_picture "F11" 2 0 32
    expect_bars "F11"
  else
    fail "F11: the window is $(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p'), not the full screen"
  fi
  xdotool key --clearmodifiers alt+Return
  if await_size 640x480; then
    left=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *//p')
    top=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left Y: *//p')
    expect_picture "Alt+Enter" 1 "$left" "$top"
  else
    fail "Alt+Enter: the window is $(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p'), not 640x480 again"
  fi
  ! grep -q ' button ' "$work/trace" || fail "a key that switches the screen worked a button"
  kill -TERM "$prog_pid"
  await_end "SIGTERM"
else
  fail "no window titled Quaffomat"
fi

# Where the window is on the screen, as X,Y.
window_place() {
  echo "$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *//p'),$(xwininfo -id "$wid" |
    sed -n 's/^ *Absolute upper-left Y: *//p')"
}

# --fullscreen with and without a window manager: the window full, then F11
# takes it back to a window at 2 times, placed as the window manager or the
# program puts it, and F11 again full.
fullscreen_runs() {
  local how=$1 place
  if ! launch --fullscreen; then
    fail "--fullscreen $how: no window titled Quaffomat"
    return
  fi
  await_size 1280x1024 || fail "--fullscreen $how: the window is $(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p'), not the full screen"
  sleep 2.5
  expect_picture "--fullscreen $how" 2 0 32
  expect_bars "--fullscreen $how"
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers F11
  if await_size 1280x960; then
    place=$(window_place)
    expect_picture "--fullscreen $how, then F11" 2 "${place%,*}" "${place#*,}"
  else
    fail "--fullscreen $how, then F11: the window is $(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p'), not 1280x960"
  fi
  xdotool key --clearmodifiers F11
  await_size 1280x1024 || fail "--fullscreen $how, F11 twice: not the full screen again"
  [ "$(window_place)" = 0,0 ] || fail "--fullscreen $how, F11 twice: the window is at $(window_place), not 0,0"
  expect_picture "--fullscreen $how, F11 twice" 2 0 32
  kill -TERM "$prog_pid"
  await_end "--fullscreen $how: SIGTERM"
}

fullscreen_runs "under a window manager"
kill "$openbox_pid"
wait "$openbox_pid" 2>/dev/null
fullscreen_runs "with no window manager"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

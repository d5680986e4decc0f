# The real program in a window on a virtual X display: a click on QUIT!! at
# whole scales and in a letterboxed window ends it with the farewell and
# status 0, and so does closing the window; a key tone lasts its 100 ms of
# samples; with no display it refuses to start in one line that points to
# --headless.
# Usage: bash quit_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool cc
build_helper otherclient -lX11

start_xvfb "$work" 1920x1080

printf '%s\n' \
  "Thanks for using Quaffomat" \
  "by Zorvanelli.  Also - Thanks to the following people:" \
  "" \
  "Plimbleton      - For moral support & ideas for cup graphics" \
  "Brundockmoore   - For making _my_ program look good! :-)" \
  "Quessalyvandrin - for accepting that $(printf '\302\243')20 bribe..." \
  "" >"$work/farewell"

# Waits for the program to end (10 s at most) and checks how it ended.
expect_farewell() {
  local what=$1
  await_end "$what"
  [ "$rc" -eq 0 ] || fail "$what: exit status $rc"
  cmp -s "$work/farewell" "$work/out" || {
    fail "$what: the farewell differs"
    diff "$work/farewell" "$work/out"
  }
  expect_quiet "$what"
}

# QUIT!! (face 530,420-630,470) clicked where the window shows it: at whole
# scales, and in a window resized to 1600x600, where the picture is scaled by
# 1.25 and letterboxed 400 pixels from the left.
while read -r x y size options; do
  # shellcheck disable=SC2086
  if ! launch_window $options; then
    fail "$options: no window titled Quaffomat"
    continue
  fi
  if [ "$size" != - ]; then
    xdotool windowsize "$wid" ${size/x/ }
    sleep 0.5
  fi
  # A click while the machine is busy (the power-on scroll) is not seen, as on
  # the real machine: click until it is.
  for _ in $(seq 40); do
    kill -0 "$prog_pid" 2>/dev/null || break
    xdotool mousemove --window "$wid" "$x" "$y" mousedown 1 sleep 0.05 mouseup 1
    sleep 0.5
  done
  expect_farewell "QUIT!! at $x,$y with $options, window $size"
done <<'EOF'
580 445 - --scale 1
1160 890 - --scale 2
1125 556 1600x600 --scale 1
EOF

# Closing the window ends the program as QUIT!! does, even in the middle of
# the power-on scroll.
if launch_window --scale 1; then
  sleep 0.3
  "$work/otherclient" close "$wid" || fail "close: the helper could not reach the window"
  expect_farewell "closing the window"
else
  fail "close: no window titled Quaffomat"
fi

# The key tone of "1" (face 10,10-30,30): 200 Hz for 100 ms of samples, on
# SDL's disk audio device, which plays 480-sample buffers in real time.
if SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" launch_window --scale 1; then
  for _ in $(seq 40); do
    [ -s "$work/sound.raw" ] && od -An -v -td2 -w2 "$work/sound.raw" | grep -qv ' 0$' && break
    xdotool mousemove --window "$wid" 19 19 mousedown 1 sleep 0.05 mouseup 1
    sleep 0.5
  done
  xdotool mousemove --window "$wid" 580 445 mousedown 1 sleep 0.05 mouseup 1
  expect_farewell "the key tone"
  # First and last sounding sample, and the sign changes between them.
  read -r first last flips < <(od -An -v -td2 -w2 "$work/sound.raw" | awk '
    $1 != 0 { if (first == "") first = NR; last = NR
              if (prev != "" && (prev < 0) != ($1 < 0)) flips++; prev = $1 }
    END { print first + 0, last + 0, flips + 0 }')
  expect_key_tone "key tone" $((last - first + 1)) "$flips"
else
  fail "key tone: no window titled Quaffomat"
fi

# With no display at all: one line naming the problem and --headless, status 2.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 2 ] || fail "no display: exit status $rc"
[ -s "$work/out" ] && fail "no display: wrote on stdout"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no display: stderr is not one line: $(cat "$work/err")"
grep -q -- '--headless' "$work/err" || fail "no display: stderr does not mention --headless"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all window checks passed"

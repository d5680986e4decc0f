# The window's capture keys, each file read back through the libraries that
# read them everywhere. Ctrl+F5 saves the screen as a 640x480 palette PNG
# numbered one past the highest there (a quaffomat-004.png is there), the
# machine's picture; Ctrl+Shift+F5 the window's picture at its present size,
# as the window shows it. Ctrl+F6 records the sound (held long past the key
# repeat, it starts once): a key tone of 200 Hz for 100 ms. Ctrl+F7 records
# the picture as a GIF: its first frame is the machine's picture, and its
# frames change the display as far apart as the trace's messages and last
# until the end of the run. The title says what is recording; what still
# records when Ctrl+Q switches off is finished whole. Each start and stop is
# one line on stderr; a capture that cannot be written is said in one line,
# the machine runs on, and the run ends with status 1. And the window refuses a --trace and a --record that name one
# file.
# Usage: bash capture_keys_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool import compare convert
need_capturefacts

# Two files of the run that are one: refused before any window opens.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --trace "$work/same" --record "$work/same" \
  >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 2 ] || fail "--trace and --record the same file: exit status $rc"
[ "$(cat "$work/err")" = "quaffomat: --trace and --record name the same file: $work/same" ] ||
  fail "--trace and --record the same file: $(cat "$work/err")"

start_xvfb "$work" 1280x1024

# The machine's picture at Ready To Vend.
printf '%s\n' 'wait 3000' "screenshot $work/ready.png" >"$work/ready.script"
"$bin" --headless --script "$work/ready.script" >/dev/null || fail "the headless run failed"

mkdir "$work/here"
cd "$work/here" || exit 1
touch quaffomat-004.png
trace=$work/window.trace
past_the_hour
if ! launch_window --scale 1 --trace "$trace"; then
  echo "FAIL: no window titled Quaffomat"
  exit 1
fi
xdotool windowfocus --sync "$wid"

# Until stderr has the line, exactly.
await_said() {
  for _ in $(seq 100); do
    grep -qxF "$1" "$work/err" && return 0
    sleep 0.05
  done
  fail "never said: $1"
  return 1
}

# Types KEY until the trace has a line matching PATTERN: a key while the
# machine is busy is not seen.
tap_until() {
  for _ in $(seq 20); do
    xdotool key "$1"
    for _ in $(seq 20); do
      grep -q "^[0-9]* $2" "$trace" && return 0
      sleep 0.05
    done
  done
  fail "$1 was not seen"
}

title() {
  local t
  t=$(xdotool getwindowname "$wid")
  [ "$t" = "$1" ] || fail "the title is \"$t\", not \"$1\""
}

# The display's dots, which show the time of day.
display=(-fill black -draw 'rectangle 100 86 628 122')
same_picture() {
  convert "$1" "${display[@]}" "$work/a.png"
  convert "$2" "${display[@]}" "$work/b.png"
  local differ
  differ=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$3: $differ pixels differ from the machine's picture"
}

await_traced 'message "Ready To Vend' || fail "the machine never showed Ready To Vend"
title Quaffomat

xdotool key ctrl+F5
if await_said "quaffomat: saved the screen as quaffomat-005.png"; then
  [ "$("$facts" png quaffomat-005.png size)" = "640 480" ] ||
    fail "the screenshot is $("$facts" png quaffomat-005.png size), not 640 480"
  # The colour type in the header: 3, a palette.
  [ "$(od -An -tu1 -j25 -N1 quaffomat-005.png | tr -d ' ')" = 3 ] ||
    fail "the screenshot is not a palette PNG"
  same_picture "$work/ready.png" quaffomat-005.png "the screenshot"
fi

xdotool windowsize "$wid" 900 650
sleep 0.5
xdotool key ctrl+shift+F5
if await_said "quaffomat: saved the window's picture (900x650) as quaffomat-006.png"; then
  import -window "$wid" "$work/window.png"
  [ "$("$facts" png quaffomat-006.png size)" = "900 650" ] ||
    fail "the window's picture is $("$facts" png quaffomat-006.png size), not 900 650"
  # What the window shows, 1.35 times the screen: the display further down.
  display=(-fill black -draw 'rectangle 0 115 899 165')
  same_picture "$work/window.png" quaffomat-006.png "the window's picture"
  display=(-fill black -draw 'rectangle 100 86 628 122')
fi

# Held down long past the key repeat: one recording.
xdotool keydown ctrl+F6
sleep 1.5
xdotool keyup ctrl+F6
await_said "quaffomat: recording the sound to quaffomat-001.wav"
title "Quaffomat - recording sound"
tap_until 1 'message "Your Selection: 1"'
xdotool key ctrl+F6
await_said "quaffomat: saved the sound as quaffomat-001.wav"
title Quaffomat
[ "$(grep -c 'recording the sound' "$work/err")" -eq 1 ] || fail "Ctrl+F6 held started more than one recording"
read -r rate first last flips < <("$facts" wav quaffomat-001.wav) ||
  fail "quaffomat-001.wav is not a sound file"
[ "${rate:-0}" -eq 48000 ] || fail "the sound file's rate is $rate"
expect_key_tone "the key tone" $((${last:-0} - ${first:-0} + 1)) "${flips:-0}"

xdotool key ctrl+F7
await_said "quaffomat: recording the picture to quaffomat-001.gif"
title "Quaffomat - recording picture"
tap_until 2 'message "Your Selection: 12"'
sleep 1
tap_until Escape 'message "Your Selection:"$'
sleep 0.5
xdotool key ctrl+F6
await_said "quaffomat: recording the sound to quaffomat-002.wav"
title "Quaffomat - recording sound and picture"
xdotool key ctrl+q

await_end "the window's run"
[ "$rc" -eq 0 ] || fail "the window's run: exit status $rc"
head -n1 "$work/out" | grep -qx "Thanks for using Quaffomat" || fail "Ctrl+Q: no farewell"
await_said "quaffomat: saved the sound as quaffomat-002.wav"
await_said "quaffomat: saved the picture as quaffomat-001.gif"
"$facts" wav quaffomat-002.wav >/dev/null || fail "quaffomat-002.wav is not a sound file"
if grep -v '^quaffomat: no sound' "$work/err" | grep -v '^quaffomat: \(saved\|recording\) ' | grep -q .; then
  fail "the window's run: unexpected errors"
  cat "$work/err"
fi
[ "$(ls -A | sort | tr '\n' ' ')" = \
  "quaffomat-001.gif quaffomat-001.wav quaffomat-002.wav quaffomat-004.png quaffomat-005.png quaffomat-006.png " ] ||
  fail "the folder holds $(ls -A | tr '\n' ' ')"

# The GIF's frames: when each begins and whether it changes the display.
if "$facts" gif quaffomat-001.gif 105 91 623 117 >"$work/frames"; then
  convert 'quaffomat-001.gif[0]' "$work/frame0.png"
  same_picture quaffomat-005.png "$work/frame0.png" "the GIF's first frame"
  read -r frames total < <(head -n1 "$work/frames")
  [ "$frames" -ge 3 ] || fail "the GIF has $frames frames"
  # Every frame but the last shows for two hundredths at least.
  sed '1d;$d' "$work/frames" | awk '$2 < 2 { exit 1 }' || fail "the GIF has frames shorter than 2 cs"
  # After the first, two frames change the display: the two messages.
  read -r -a starts < <(sed 1,2d "$work/frames" | awk '$3 == 1 { printf "%s ", $1 }')
  msg_a=$(sed -n 's/^\([0-9]*\) message "Your Selection: 12"$/\1/p' "$trace")
  msg_b=$(sed -n 's/^\([0-9]*\) message "Your Selection:"$/\1/p' "$trace")
  quit=$(sed -n 's/^\([0-9]*\) button 3$/\1/p' "$trace")
  if [ "${#starts[@]}" -ne 2 ]; then
    fail "the GIF's frames that change the display begin at ${starts[*]} cs, not two of them"
  else
    apart=$(((starts[1] - starts[0]) * 10 - (msg_b - msg_a)))
    [ "${apart#-}" -le 20 ] ||
      fail "the GIF shows the messages $((starts[1] - starts[0])) cs apart, the trace $((msg_b - msg_a)) ms"
    # The GIF began when its first message's frame less its start; it ends
    # with the run, just after QUIT!!.
    ended=$((msg_a - starts[0] * 10 + total * 10))
    [ "$ended" -ge $((quit - 20)) ] && [ "$ended" -le $((quit + 500)) ] ||
      fail "the GIF ends at $ended ms of the trace, QUIT!! came at $quit ms"
  fi
else
  fail "quaffomat-001.gif is not a GIF"
fi

# A screenshot that cannot be written (its folder is gone) is said in one
# line; the machine runs on, and ends with the farewell and status 1.
mkdir "$work/gone"
cd "$work/gone" || exit 1
trace=$work/gone.trace
past_the_hour
launch_window --scale 1 --trace "$trace" || fail "a screenshot that cannot be written: no window titled Quaffomat"
cd "$work" && rmdir "$work/gone"
xdotool windowfocus --sync "$wid" key ctrl+F5
for _ in $(seq 100); do
  grep -q "cannot write the screenshot" "$work/err" && break
  sleep 0.1
done
kill -0 "$prog_pid" 2>/dev/null || fail "a screenshot that cannot be written switched the machine off"
# Ctrl+Q once the machine is ready: a key while it is busy is not seen.
await_traced 'message "Ready To Vend' || fail "the machine did not run on to Ready To Vend"
xdotool windowfocus --sync "$wid" key ctrl+q
await_end "a screenshot that cannot be written"
[ "$rc" -eq 1 ] || fail "a screenshot that cannot be written: exit status $rc"
head -n1 "$work/out" | grep -qx "Thanks for using Quaffomat" ||
  fail "a screenshot that cannot be written: no farewell"
grep -v '^quaffomat: no sound' "$work/err" >"$work/said"
[ "$(cat "$work/said")" = "quaffomat: cannot write the screenshot quaffomat-001.png: No such file or directory" ] ||
  fail "a screenshot that cannot be written: $(cat "$work/said")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  cat "$work/err"
  exit 1
fi
echo "every capture key writes what it says"

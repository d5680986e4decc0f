# The keys in the real window work the buttons exactly as clicks at their
# centres do: a held key shows its button pressed, as the machine draws it,
# and only its release acts; key repeat does nothing; a key pressed and let go
# while the machine is busy is not seen; keys do nothing while the mouse
# button is down, and the mouse does nothing while a key holds a button.
# Every one of the 24 buttons is worked by its key (the digits on the top row
# and on the keypad, both Enters), S works Off while the sound is on and On
# while it is off, and Ctrl+Q switches off with the farewell. The recording
# shows each key as a press and release at its button's centre, the pointer
# back where it was after each, and replays headless to the window's trace.
# Usage: bash keys_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool import compare convert
start_xvfb "$work" 1280x1024

# The machine's own picture of the button 6 (face 70,40-90,60) held down.
printf '%s\n' 'press 80 50' "screenshot $work/pressed.png" >"$work/press.script"
"$bin" --headless --script "$work/press.script" >/dev/null || fail "the headless run failed"

rec=$work/session.script
trace=$work/window.trace
past_the_hour
if ! launch_window --scale 1 --record "$rec" --trace "$trace"; then
  echo "FAIL: no window titled Quaffomat"
  exit 1
fi
xdotool windowfocus --sync "$wid"
# The pointer rests where there is no button.
rest=(600 300)
xdotool mousemove --window "$wid" "${rest[@]}"

count() { grep -c "^$1 " "$rec"; }
traced() { grep -c "^[0-9]* $1\$" "$trace"; }

# Waits until the recording has at least N lines beginning with WORD.
await() {
  for _ in $(seq 200); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

# Types KEY until the machine has seen it pressed, then waits until it has
# done what the button asked: a reading is in the recording once the next
# pass reads the mouse.
tap() {
  local presses releases
  presses=$(count press)
  releases=$(count release)
  for _ in $(seq 20); do
    xdotool key "$1"
    for _ in $(seq 20); do
      [ "$(count press)" -gt "$presses" ] && break 2
      sleep 0.05
    done
  done
  await release $((releases + 1)) || fail "$1 was not seen"
}

await_traced 'message "Ready To Vend' || fail "the machine never showed Ready To Vend"

# A held key shows its button pressed, and it acts only once let go.
xdotool keydown 6
await press 1 || fail "holding 6 was not seen"
sleep 0.3
import -window "$wid" "$work/held.png"
convert "$work/held.png" -crop 25x25+68+38 +repage "$work/held-6.png"
convert "$work/pressed.png" -crop 25x25+68+38 +repage "$work/pressed-6.png"
differ=$(compare -metric AE "$work/pressed-6.png" "$work/held-6.png" null: 2>&1)
[ "$differ" = 0 ] || fail "6 held down: $differ pixels of its button differ from the machine's pressed button"
[ "$(traced 'button 10')" -eq 0 ] || fail "6 acted while it was still held"
xdotool keyup 6
await release 1 || fail "letting go of 6 was not seen"

# Held for 1.5 s, long past the display's key repeat: one 0.
xdotool keydown 0
sleep 1.5
xdotool keyup 0
await release 2 || fail "letting go of 0 was not seen"

tap 8
# The operator code's last digit: operator mode scrolls in, and a key pressed
# and let go meanwhile is not seen.
releases=$(count release)
xdotool key 2
await_traced 'scroll "Operator Mode"' || fail "the operator code did not open operator mode"
xdotool key 5
await release $((releases + 1)) || fail "the machine did not come back from operator mode's scroll"

# The mouse button held: a key does nothing.
presses=$(count press)
xdotool mousedown 1
await press $((presses + 1)) || fail "the mouse button was not seen"
xdotool key F1
sleep 0.3
xdotool mouseup 1
await release $((releases + 2)) || fail "the mouse button's release was not seen"

# The keys of the buttons that operator mode leaves alone, and Up.
for key in F1 F2 F3 F4 F5 c BackSpace Escape; do tap "$key"; done

# A key held: the mouse does nothing until it is let go.
presses=$(count press)
releases=$(count release)
xdotool keydown Up
await press $((presses + 1)) || fail "holding Up was not seen"
xdotool mousemove --window "$wid" 605 42 click 1 mousemove --window "$wid" "${rest[@]}"
sleep 0.3
xdotool keyup Up
await release $((releases + 1)) || fail "letting go of Up was not seen"

# The price of tea: Enter leaves it alone, the digits on the keypad type a
# new one and Esc drops it; Down comes back to Exit+Save, and the keypad's
# Enter leaves operator mode.
for key in Return KP_1 KP_3 KP_4 KP_5 KP_7 KP_9 Escape Down KP_Enter; do tap "$key"; done
# The sound is on: S switches it off, then on.
tap s
tap s
xdotool key ctrl+q

await_end "the window's run"
[ "$rc" -eq 0 ] || fail "the window's run: exit status $rc"
head -n1 "$work/out" | grep -qx "Thanks for using Quaffomat" || fail "Ctrl+Q: no farewell"
if grep -v '^quaffomat: no sound' "$work/err" | grep -q .; then
  fail "the window's run: unexpected errors"
  cat "$work/err"
fi

# Every button once by its key, in order, and nothing else; the mouse's
# click on no button is code 0.
expected="10 4 12 6 0 17 18 19 20 21 24 1 2 22 14 5 7 8 9 11 13 2 23 14 16 15 3"
got=$(sed -n 's/^[0-9]* button //p' "$trace" | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || fail "the buttons acted on: $got; expected $expected"
for seen in 'reveal "Sound Off"' 'reveal "Sound On"' 'message "Changes Saved"'; do
  [ "$(traced "$seen")" -eq 1 ] || fail "the trace does not show $seen once"
done

# Each key is a press and a release at its button's centre, and then the
# machine sees the pointer where it rests, as it is.
awk -v rest="move ${rest[*]}" '
  /^release/ && $0 != "release " substr(rest, 6) { pending = $0; next }
  pending != "" && /^clock / { next }
  pending != "" { if ($0 != rest && $0 !~ /^# end/) { print pending " then " $0; bad = 1 } pending = "" }
  END { exit bad }' "$rec" >"$work/unrestored" ||
  fail "the pointer is not back after a key: $(cat "$work/unrestored")"

expect_replay "$rec" "$trace"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  echo "the recording:"
  cat "$rec"
  exit 1
fi
echo "every key works its button as a click does"

# The window shows exactly the machine's picture, though it sends the display
# only the rows that change: after a whole purchase clicked in a window at
# scale 2, and a look at the coins left, the window holds the headless run's
# picture of the same, every dot a 2x2 square (all but the display, which
# shows the time of day), and its trace has the same events.
# Usage: bash picture_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool import compare convert
start_xvfb "$work" 1280x1024

# A tea with milk for 20p and 10p, the cup cleared again after it, then the
# coins left (after the drink's colour, so that what it draws is not shown
# whole with the new palette).
printf '%s\n' 'type 100' 'push 20p' 'push 10p' 'wait 14000' 'push Change' 'wait 6000' \
  "screenshot $work/headless.png" >"$work/tea.script"
"$bin" --headless --clock 09:05 --script "$work/tea.script" --trace "$work/headless.trace" \
  >/dev/null || fail "the headless run failed"
past_the_hour
if ! launch_window --scale 2 --trace "$work/window.trace"; then
  fail "no window titled Quaffomat"
  exit 1
fi
click() {
  xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)) mousedown 1 sleep 0.15 mouseup 1
  sleep "$3"
}
sleep 3.5          # the power-on scroll and its pause
click 19 19 0.4    # 1
click 19 109 0.4   # 0
click 19 109 2.5   # 0, and the price is wiped in
click 364 42 0.6   # 20p
click 424 42 15    # 10p: the change, the serving, and the cup cleared
click 367 435 6    # Change: the coins left, one kind after another
xdotool mousemove 1279 1023  # the pointer off the window
sleep 0.3
import -window "$wid" "$work/window.png"
for _ in $(seq 20); do
  kill -0 "$prog_pid" 2>/dev/null || break
  click 580 445 0.5  # QUIT!!
done
await_end "QUIT!!"

# The display shows the time of day: it is left out of both.
mask=(-fill black -draw 'rectangle 200 172 1260 246')
convert "$work/headless.png" -sample 200% "${mask[@]}" "$work/expected.png"
convert "$work/window.png" "${mask[@]}" "$work/got.png"
size=$(identify -format '%wx%h' "$work/got.png")
[ "$size" = 1280x960 ] || fail "the window's picture is $size, not 1280x960"
differ=$(compare -metric AE "$work/expected.png" "$work/got.png" null: 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels of the window differ from the machine's picture"

# The same events in the same order; the ready message shows the time, and
# the window's clock may show a new minute while it waits at the ready.
events() {
  sed -e 's/^[0-9]* //' -e 's/Ready To Vend.*/Ready To Vend/' "$1" |
    awk '/^message "Ready To Vend$/ && ready { next } { ready = /"Ready To Vend$/; print }'
}
events "$work/headless.trace" >"$work/headless.events"
events "$work/window.trace" | grep -v '^button 3$' >"$work/window.events"
cmp -s "$work/headless.events" "$work/window.events" || {
  fail "the window's events differ from the headless run's"
  diff "$work/headless.events" "$work/window.events"
}

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

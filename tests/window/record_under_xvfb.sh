# A session in the real window, recorded with --record: a tea bought with
# clicks, the operator setting the clock's minutes, QUIT!!. Replayed headless,
# the recording gives the window's trace line for line (the time column
# aside, virtual time against the real clock, but the clock's own setting to
# the second), and its end line's passes and picture check.
# Usage: bash record_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool

start_xvfb "$work" 1280x1024

rec="$work/session.script"
if ! launch_window --scale 1 --record "$rec" --trace "$work/window.trace"; then
  echo "FAIL: no window titled Quaffomat"
  exit 1
fi

count() { grep -c "^$1 " "$rec"; }

# Clicks the button whose face is centred at X Y, until the machine has seen
# the press: a click while it is busy is not seen. A pass's reading is in the
# recording once the next pass reads the mouse, so the press shows at once and
# the release once the machine has done what the button asked.
click() {
  local x=$1 y=$2 presses releases
  presses=$(count press)
  releases=$(count release)
  for _ in $(seq 30); do
    xdotool mousemove --window "$wid" "$x" "$y" mousedown 1 sleep 0.05 mouseup 1
    for _ in $(seq 20); do
      [ "$(count press)" -gt "$presses" ] && break 2
      sleep 0.05
    done
  done
  for _ in $(seq 300); do
    [ "$(count release)" -gt "$releases" ] && return 0
    sleep 0.05
  done
  fail "the click at $x $y was not seen"
}

one=(20 20) zero=(20 110) two=(50 20) three=(80 20) six=(80 50) eight=(50 80)
enter=(65 110) up=(545 42) coin20=(365 42) coin10=(425 42) quit=(580 445)

# Tea with milk, 25p, paid with 20p and 10p: the cup is served, 5p change.
for b in one zero zero coin20 coin10; do
  declare -n spot=$b
  click "${spot[@]}"
done
# Operator mode; Up six times reaches the minutes, 30 and Enter set them;
# Up twice comes round to Exit+Save, and Enter leaves.
for b in six zero eight two up up up up up up three zero enter up up enter quit; do
  declare -n spot=$b
  click "${spot[@]}"
done

await_end "the window's run"
[ "$rc" -eq 0 ] || fail "the window's run: exit status $rc"
expect_quiet "the window's run"

for seen in 'button 3' 'reveal "Thank You"' 'clock [0-9][0-9]:30:' 'message "Changes Saved"'; do
  grep -q "^[0-9]* $seen" "$work/window.trace" || fail "the window's trace has no $seen"
done
tail -n1 "$rec" | grep -Eq '^# end: [0-9]+ passes, picture [0-9a-f]{16}$' ||
  fail "the recording does not end with its passes and picture: $(tail -n1 "$rec")"

expect_replay "$rec" "$work/window.trace"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  echo "the recording:"
  cat "$rec"
  exit 1
fi
echo "the window's session replays headless to the same trace"

# A machine with no sound device says so in one line and runs silently, to
# QUIT!! and its farewell.
# Usage: bash no_sound_device.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool
start_xvfb "$work" 1280x1024

# SDL is asked for an audio driver that does not exist.
if ! SDL_AUDIODRIVER=no-such-device launch_window --scale 1; then
  fail "no sound: no window titled Quaffomat"
else
  # QUIT!! (face 530,420-630,470); clicks during the power-on scroll are not seen
  for _ in $(seq 40); do
    kill -0 "$prog_pid" 2>/dev/null || break
    xdotool mousemove --window "$wid" 580 445 mousedown 1 sleep 0.05 mouseup 1
    sleep 0.5
  done
fi
await_end "no sound: QUIT!!"
[ "$rc" -eq 0 ] || fail "no sound: exit status $rc"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no sound: stderr is not one line: $(cat "$work/err")"
grep -q '^quaffomat: no sound (.*); the machine runs silently$' "$work/err" ||
  fail "no sound: said $(cat "$work/err")"
head -n1 "$work/out" | grep -q '^Thanks for using Quaffomat$' || fail "no sound: no farewell"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

# A --scale whose window would not fit the desktop opens at the largest whole
# multiple that does, says so in one line, works there, and takes no more
# memory than a window asked for at that scale.
# Usage: bash scale_fits_under_xvfb.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

need Xvfb xdotool
start_xvfb "$work" 1280x1024

# Runs the program at --scale $1 until it is at rest; sets wid, geometry and
# peak (the most memory it has held, in kB).
launch() {
  launch_window --scale "$1" || return 1
  sleep 3.5
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Geometry: //p')
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$prog_pid/status")
}

# QUIT!! at scale 2, then the end.
quit() {
  local what=$1
  for _ in $(seq 20); do
    kill -0 "$prog_pid" 2>/dev/null || break
    xdotool mousemove --window "$wid" 1160 890 mousedown 1 sleep 0.1 mouseup 1
    sleep 0.5
  done
  await_end "$what: QUIT!! where scale 2 shows it"
  [ "$rc" -eq 0 ] || fail "$what: exit status $rc"
}

launch 2 || fail "scale 2: no window titled Quaffomat"
fits_peak=$peak
[ "$geometry" = 1280x960 ] || fail "scale 2: a window of $geometry"
quit "scale 2"
expect_quiet "scale 2"

for scale in 3 16; do
  if ! launch "$scale"; then
    fail "scale $scale: no window titled Quaffomat"
    continue
  fi
  [ "$geometry" = 1280x960 ] || fail "scale $scale: a window of $geometry, not the 1280x960 that fits"
  # A little more than the fitting window's, for what the run itself varies.
  [ "$peak" -le $((fits_peak + 16384)) ] ||
    fail "scale $scale: $peak kB at most, against $fits_peak kB at scale 2"
  quit "scale $scale"
  said=$(grep -v '^quaffomat: no sound' "$work/err")
  [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "scale $scale: stderr is not one line: $said"
  [ "$said" = "quaffomat: a window at --scale $scale ($((640 * scale))x$((480 * scale))) does not fit the desktop; it opens at --scale 2 (1280x960)" ] ||
    fail "scale $scale: said $said"
done

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

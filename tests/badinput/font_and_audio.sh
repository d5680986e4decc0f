# A text font that is not a PSF font stops the build's font step with one
# line naming the file and why; a machine with no sound device says so in one
# line and runs silently, to QUIT!! and its farewell.
# Usage: bash font_and_audio.sh PATH-OF-QUAFFOMAT (fontgen sits beside it)
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1
fontgen="$(dirname "$bin")/fontgen"

# --- fonts that are not PSF fonts
printf 'hello\n' >"$work/text.psf"
: >"$work/empty.psf"
printf '\066\004\000\010' >"$work/no-table.psf"      # PSF1, 8 rows, no Unicode table
printf '\066\004\002\010' >"$work/cut-short.psf"     # PSF1 with a table, but no glyphs
head -c 2000 /dev/zero | gzip >"$work/zeros.psf.gz"
while read -r name why; do
  rm -f "$work/font.cpp"
  "$fontgen" "$work/$name" "$work/font.cpp" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit status $rc"
  [ "$(cat "$work/err")" = "fontgen: $work/$name: $why" ] || fail "$name: said $(cat "$work/err")"
  [ -e "$work/font.cpp" ] && fail "$name: a font source was written"
  [ -s "$work/out" ] && fail "$name: wrote on stdout"
done <<'LIST'
text.psf not a PSF font
empty.psf not a PSF font
no-table.psf PSF1 font without a Unicode table
cut-short.psf the font is cut short
zeros.psf.gz not a PSF font
missing.psf cannot be opened
LIST

# --- no sound device: SDL is asked for an audio driver that does not exist
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (the test set-up installs xvfb and xdotool)"
    exit 1
  fi
done
start_xvfb "$work" 1280x1024

SDL_AUDIODRIVER=no-such-device "$bin" --scale 1 >"$work/out" 2>"$work/err" &
prog_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quaffomat$' | head -n1)
if [ -z "$wid" ]; then
  fail "no sound: no window titled Quaffomat"
else
  # QUIT!! (face 530,420-630,470); clicks during the power-on scroll are not seen
  for _ in $(seq 40); do
    kill -0 "$prog_pid" 2>/dev/null || break
    xdotool mousemove --window "$wid" 580 445 mousedown 1 sleep 0.05 mouseup 1
    sleep 0.5
  done
fi
if kill -0 "$prog_pid" 2>/dev/null; then
  fail "no sound: still running after QUIT!!"
  kill "$prog_pid"
fi
wait "$prog_pid"
rc=$?
prog_pid=""
[ "$rc" -eq 0 ] || fail "no sound: exit status $rc"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no sound: stderr is not one line: $(cat "$work/err")"
grep -q '^quaffomat: no sound (.*); the machine runs silently$' "$work/err" ||
  fail "no sound: said $(cat "$work/err")"
head -n1 "$work/out" | grep -q '^Thanks for using Quaffomat$' || fail "no sound: no farewell"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

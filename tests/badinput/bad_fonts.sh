# A text font that is not a PSF font stops the build's font step with one
# line naming the file and why.
# Usage: bash bad_fonts.sh PATH-OF-QUAFFOMAT (fontgen sits beside it)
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

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

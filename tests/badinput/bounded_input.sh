# A script has limits, 64 MiB in all and 64 KiB a line, and one past them is
# refused with one line and exit status 2 as soon as it is seen, without
# reading on: an endless stream of zeros or of good lines ends too.
# Usage: bash bounded_input.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1

# expect NAME STATUS ERR-LINE: the run just made ended so, and ran nothing.
expect() {
  [ "$2" -eq 2 ] || fail "$1: exit status $2"
  [ "$(cat "$work/err")" = "$3" ] || fail "$1: said $(head -c 300 "$work/err")"
  [ -s "$work/out" ] && fail "$1: the machine ran"
}

# A file larger than the limit, refused by its size before a byte is read:
# a sparse file, so nothing is written to make it.
truncate -s $((64 * 1024 * 1024 + 1)) "$work/large.script"
"$bin" --headless --script "$work/large.script" >"$work/out" 2>"$work/err"
expect "a 64 MiB + 1 file" $? "quaffomat: the script $work/large.script is larger than 64 MiB"

# A file of exactly the limit is read (and refused for what it holds).
truncate -s $((64 * 1024 * 1024)) "$work/limit.script"
"$bin" --headless --script "$work/limit.script" >"$work/out" 2>"$work/err"
expect "a 64 MiB file of NULs" $? "script line 1: longer than 65536 bytes"

# Endless input: NUL bytes with no line end, and good lines for ever.
"$bin" --headless --script /dev/zero >"$work/out" 2>"$work/err"
expect "/dev/zero" $? "script line 1: longer than 65536 bytes"
yes "passes 1" | "$bin" --headless --script - >"$work/out" 2>"$work/err"
expect "an endless pipe" "${PIPESTATUS[1]}" "quaffomat: the script - is larger than 64 MiB"

# A line of exactly 64 KiB is a line like any other.
{ printf 'passes 1'; head -c $((65536 - 8)) /dev/zero | tr '\0' ' '; printf '\n'; } >"$work/wide.script"
"$bin" --headless --script "$work/wide.script" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "a line of 65536 bytes: exit status $rc, $(cat "$work/err")"

# The line end is not counted, a CRLF's '\r' with it; a '\r' at the very end is
# the line's.
wide() { printf 'passes 1'; head -c $(($1 - 8)) /dev/zero | tr '\0' ' '; printf "$2"; }
{ wide 65536 '\r\n'; wide 65536 '\r\n'; } >"$work/crlf.script"
"$bin" --headless --script - <"$work/crlf.script" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "lines of 65536 bytes and a CRLF: exit status $rc, $(cat "$work/err")"
{ printf 'passes 1\r\n'; wide 65537 '\r\n'; } >"$work/crlf.script"
"$bin" --headless --script "$work/crlf.script" >"$work/out" 2>"$work/err"
expect "a line of 65537 bytes and a CRLF" $? "script line 2: longer than 65536 bytes"
wide 65536 '\r' >"$work/cr.script"
"$bin" --headless --script "$work/cr.script" >"$work/out" 2>"$work/err"
expect "a line of 65536 bytes and a '\r' at the end" $? "script line 1: longer than 65536 bytes"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

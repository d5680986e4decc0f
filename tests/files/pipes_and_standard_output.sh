# Pipes and standard output are outputs like the files: a pipe whose reader
# goes away early, and a standard output that cannot take the farewell or the
# help, or that is not there at all, are a loss said in one line naming it,
# exit status 1, every other file of the run finished and no temporary file
# left; a sound file, whose sizes are written at its end, is refused on a pipe
# before the run.
# Usage: bash pipes_and_standard_output.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1
need_capturefacts

# Enough button pushes for a trace of some 340 KB: more than a pipe holds,
# so the program is still writing when the reader has gone.
for _ in $(seq 4000); do printf 'push On\npush Off\n'; done >"$work/long.script"

# expect NAME STATUS WANT-STATUS WANT-ERR: how the run just made ended.
expect() {
  [ "$2" -eq "$3" ] || fail "$1: exit status $2, not $3 ($(head -c 300 "$work/err"))"
  [ "$(cat "$work/err")" = "$4" ] || fail "$1: said $(head -c 300 "$work/err")"
}

# sound_whole NAME: the sound file is there, whole, and nothing else is left.
sound_whole() {
  "$facts" wav "$work/s.wav" >/dev/null 2>&1 || fail "$1: the sound file is not whole"
  ls -A "$work" | grep -q '\.part$' && fail "$1: a temporary file was left"
  rm -f "$work/s.wav"
}

# A trace read by a reader that stops after 10 bytes.
"$bin" --headless --script "$work/long.script" --wav "$work/s.wav" \
  --trace >(head -c 10 >/dev/null) >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || fail "a trace's reader gone: exit status $rc, not 1 ($(head -c 300 "$work/err"))"
grep -qxE 'quaffomat: cannot write the trace file /[^ ]+: Broken pipe' "$work/err" &&
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "a trace's reader gone: said $(head -c 300 "$work/err")"
head -n1 "$work/out" | grep -q '^Thanks for using Quaffomat$' || fail "a trace's reader gone: no farewell"
sound_whole "a trace's reader gone"

# Standard output a pipe that nobody reads any more: the farewell is lost.
mkfifo "$work/fifo"
exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
"$bin" --headless --script "$work/long.script" --wav "$work/s.wav" >&4 4>&- 2>"$work/err"
expect "standard output's reader gone" $? 1 "quaffomat: cannot write the standard output: Broken pipe"
sound_whole "standard output's reader gone"
# The help into that pipe, before any run has started.
"$bin" --help >&4 4>&- 2>"$work/err"
expect "the help's reader gone" $? 1 "quaffomat: cannot write the standard output: Broken pipe"
exec 4>&-

# No standard output at all: the trace does not take its place, nor the
# farewell the trace's.
printf 'push On\n' >"$work/short.script"
"$bin" --headless --script "$work/short.script" --trace "$work/t.trace" >&- 2>"$work/err"
expect "no standard output" $? 1 "quaffomat: cannot write the standard output: Bad file descriptor"
grep -q 'Thanks for using' "$work/t.trace" && fail "no standard output: the farewell went into the trace"
grep -q ' button 15$' "$work/t.trace" || fail "no standard output: the trace lost its lines"

# Standard output on a full disk: the farewell, and the help.
"$bin" --headless --script "$work/long.script" --wav "$work/s.wav" >/dev/full 2>"$work/err"
expect "the farewell onto a full disk" $? 1 \
  "quaffomat: cannot write the standard output: No space left on device"
sound_whole "the farewell onto a full disk"
"$bin" --help >/dev/full 2>"$work/err"
expect "the help onto a full disk" $? 1 \
  "quaffomat: cannot write the standard output: No space left on device"

# A sound file into a pipe: refused before anything runs.
"$bin" --headless --script "$work/long.script" --wav /dev/stdout 2>"$work/err" | cat >"$work/out"
expect "a sound file into a pipe" "${PIPESTATUS[0]}" 2 \
  "quaffomat: cannot write the sound file /dev/stdout: a pipe cannot take a WAV file, whose sizes are written at its end: it needs a file the program can go back in"
[ -s "$work/out" ] && fail "a sound file into a pipe: the machine ran"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

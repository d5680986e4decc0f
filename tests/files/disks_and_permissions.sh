# Writing onto a full disk, a read-only disk, a read-only file and into a
# read-only folder: what cannot be written is a failure with one line naming
# the file and the reason (status 1 once the run has begun, 2 when it is
# found before), and never leaves a cut-short file under the asked name; a
# file that can be written is written, whatever its folder, and whatever an
# earlier run left in it.
# Usage: bash disks_and_permissions.sh PATH-OF-QUAFFOMAT
set -u
. "$(dirname "$0")/../support/shelltest.sh"

bin=$1
small="$work/small"
mkdir -p "$small"
mounted=""
cleanup_mount() { [ -n "$mounted" ] && umount "$small" 2>/dev/null; cleanup; }
trap cleanup_mount EXIT

purchase='type 206
push 20p
push 10p
wait 3000
'
printf '%s' "$purchase" >"$work/buy.script"

# run NAME WANT-STATUS WANT-ERR ARGS...: runs the program headless.
run() {
  local name=$1 want=$2 err=$3
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$want" ] || fail "$name: exit status $rc, not $want ($(head -c 300 "$work/err"))"
  [ "$(cat "$work/err")" = "$err" ] || fail "$name: said $(head -c 300 "$work/err")"
}

# nothing_left NAME FOLDER: no temporary file was left behind.
nothing_left() {
  ls -A "$2" | grep -q '\.part$' && fail "$1: a temporary file was left in $2"
}

if mount -t tmpfs -o size=256k tmpfs "$small" 2>/dev/null; then
  mounted=yes
  # an old screenshot, then the disk filled to the last block
  "$bin" --headless --script <(printf 'screenshot %s\n' "$small/old.png") >/dev/null 2>&1
  cp "$small/old.png" "$work/old.png"
  dd if=/dev/zero of="$small/filler" bs=4k >/dev/null 2>&1
  full="No space left on device"

  run "a screenshot onto a full disk" 1 "script line 2: cannot write the screenshot $small/old.png: $full" \
    "$bin" --headless --script <(printf 'push On\nscreenshot %s\n' "$small/old.png")
  cmp -s "$small/old.png" "$work/old.png" || fail "the old screenshot was not kept whole"
  nothing_left "the screenshot" "$small"

  run "a trace onto a full disk" 1 "quaffomat: cannot write the trace file $small/t.txt: $full" \
    "$bin" --headless --script "$work/buy.script" --trace "$small/t.txt"

  run "a sound file onto a full disk" 2 "quaffomat: cannot write the sound file $small/s.wav: $full" \
    "$bin" --headless --script "$work/buy.script" --wav "$small/s.wav"
  [ -e "$small/s.wav" ] && fail "a sound file was left on the full disk"
  nothing_left "the sound file" "$small"

  # room for the files' beginnings but not for the whole purchase
  rm -f "$small/filler" "$small/t.txt"
  dd if=/dev/zero of="$small/filler" bs=4k count=$((256 / 4 - 12)) >/dev/null 2>&1
  run "a sound file that fills the disk" 1 "quaffomat: cannot write the sound file $small/s.wav: $full" \
    "$bin" --headless --script "$work/buy.script" --wav "$small/s.wav"
  [ -e "$small/s.wav" ] && fail "a cut-short sound file was left"
  run "a GIF that fills the disk" 1 "quaffomat: cannot write the GIF $small/p.gif: $full" \
    "$bin" --headless --script "$work/buy.script" --gif "$small/p.gif"
  [ -e "$small/p.gif" ] && fail "a cut-short GIF was left"
  nothing_left "the captures" "$small"

  # the same disk read-only
  rm -f "$small/filler"
  : >"$small/s.wav"
  mount -o remount,ro "$small"
  ro="Read-only file system"
  run "a sound file on a read-only disk" 2 "quaffomat: cannot write the sound file $small/s.wav: $ro" \
    "$bin" --headless --script "$work/buy.script" --wav "$small/s.wav"
  run "a trace on a read-only disk" 2 "quaffomat: cannot write the trace file $small/t.txt: $ro" \
    "$bin" --headless --script "$work/buy.script" --trace "$small/t.txt"
  umount "$small"
  mounted=""
else
  echo "SKIP the full and read-only disks: this user may not mount a tmpfs"
fi

# Permissions: as another user when run as root, who may write anywhere.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
fi
mkdir -p "$work/ro" "$work/rw"
printf 'yesterday\n' >"$work/ro/w.wav"
printf 'yesterday\n' >"$work/rw/r.wav"
chmod 666 "$work/ro/w.wav"
chmod 444 "$work/rw/r.wav"
chmod 555 "$work/ro"
chmod 777 "$work/rw"
chmod 644 "$work/buy.script"
[ "$(id -u)" -eq 0 ] && chown 65534 "$work/ro/w.wav"

run "a writable sound file in a read-only folder" 0 "" \
  "${as_user[@]}" "$bin" --headless --script "$work/buy.script" --wav "$work/ro/w.wav"
head -c 4 "$work/ro/w.wav" | grep -q RIFF || fail "the sound file in the read-only folder was not written"
run "a read-only sound file" 2 "quaffomat: cannot write the sound file $work/rw/r.wav: Permission denied" \
  "${as_user[@]}" "$bin" --headless --script "$work/buy.script" --wav "$work/rw/r.wav"
[ "$(cat "$work/rw/r.wav")" = yesterday ] || fail "the read-only sound file was changed"
printf 'screenshot %s\n' "$work/ro/new.png" >"$work/shot.script"
chmod 644 "$work/shot.script"
run "a screenshot into a read-only folder" 2 \
  "script line 1: cannot write the screenshot $work/ro/new.png: its folder is not writable" \
  "${as_user[@]}" "$bin" --headless --script "$work/shot.script"
printf 'yesterday\n' >"$work/rw/r.png"
chmod 444 "$work/rw/r.png"
printf 'screenshot %s\n' "$work/rw/r.png" >"$work/ro-shot.script"
chmod 644 "$work/ro-shot.script"
run "a read-only screenshot" 2 \
  "script line 1: cannot write the screenshot $work/rw/r.png: it is not writable" \
  "${as_user[@]}" "$bin" --headless --script "$work/ro-shot.script"
[ "$(cat "$work/rw/r.png")" = yesterday ] || fail "the read-only screenshot was changed"
chmod 755 "$work/ro"

# The script on standard input is the same file as the trace asked for.
printf 'push On\n' >"$work/in.script"
run "the script on standard input as the trace" 2 \
  "quaffomat: --script and --trace name the same file: $work/in.script" \
  "$bin" --headless --script - --trace "$work/in.script" <"$work/in.script"
[ "$(cat "$work/in.script")" = "push On" ] || fail "the script on standard input was changed"

# Temporary files left by an earlier run of the same process number, one that
# never ended in order (killed, or the power gone), are passed over and left
# as they are. The shell's number is the program's once it execs.
mkdir -p "$work/stale"
printf 'screenshot %s\n' "$work/stale/p.png" >"$work/stale.script"
run "temporary files left by an earlier run" 0 "" sh -c '
  for n in 0 1 2 3 4 5; do printf old >"$1/.quaffomat-$$-$n.part"; done
  exec "$2" --headless --script "$3" --wav "$1/s.wav" --gif "$1/g.gif"' \
  sh "$work/stale" "$bin" "$work/stale.script"
head -c 4 "$work/stale/s.wav" | grep -q RIFF || fail "left-over temporary files: no sound file"
head -c 3 "$work/stale/g.gif" | grep -q GIF || fail "left-over temporary files: no GIF"
head -c 4 "$work/stale/p.png" | grep -q PNG || fail "left-over temporary files: no screenshot"
[ "$(ls -A "$work/stale" | grep -c '\.part$')" -eq 6 ] &&
  [ "$(cat "$work"/stale/.quaffomat-*.part)" = oldoldoldoldoldold ] ||
  fail "left-over temporary files: they were changed, or others were left with them"

[ "$failures" -eq 0 ] && echo "all good"
exit $((failures > 0))

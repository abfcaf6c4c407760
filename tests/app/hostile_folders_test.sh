#!/usr/bin/env bash
# The program's own folder, however it is named or wherever it is, and never
# the folder it was started from; a start removes only its own leftovers;
# a FIFO in the place of its lock neither hangs it nor is replaced.
# usage: hostile_folders_test.sh PROGRAM
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
program=$1
source "$(dirname "$0")/waiting.sh"
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'kill -9 "${pids[@]}" 2>/dev/null || true; end_descendants; rm -rf "$work"' EXIT
record=$'"09/12/2026      -      10:00:34      -      \xa30.13"\r'
# Elsewhere: the folder a user starts the program from, with rates of its own.
mkdir "$work/elsewhere"
printf '9.99\r\n9.99\r\n9.99\r\n' > "$work/elsewhere/PhoneRates.Txt"

# Makes FOLDER a program folder with a call left behind from a run that was killed.
program_folder() {
  cp "$program" "$1/tolvane"
  printf '0.04\r\n0.015\r\n0.01\r\n' > "$1/PhoneRates.Txt"
  printf '%s\n' "$record" > "$1/Calls.pending"
}
# Runs the program as given, from the folder given, until it has logged that
# call (in its own folder) and removed the record it came from, or for as
# long as a wait may take. (Killed between the two, as a busy disk may let
# happen, the program is right to leave the record: its size note keeps the
# call from being logged twice.)
logs_the_call_in() {
  local folder=$1 from=$2; shift 2
  # (bash cannot cd, even to ".", where the path is longer than PATH_MAX)
  ( { [ "$from" = . ] || cd "$from"; } && exec "$@" >"$work/out" 2>&1) &
  pids+=($!)
  wait_for "the call left behind to be logged and its record removed" \
    '[ -s "$folder/Calls.log" ] && [ ! -e "$folder/Calls.pending" ]' || true
  kill -9 "${pids[-1]}" 2>/dev/null && wait "${pids[-1]}" 2>/dev/null || true
  [ "$(cat "$folder/Calls.log" 2>/dev/null)" = "$record" ] || { echo "the call was not logged in its own folder"; cat "$work/out"; return 1; }
  [ "$from" = "$folder" ] || [ ! -e "$from/Calls.log" ] || { echo "a log was written in the folder it was started from"; return 1; }
}

# A folder name that is not UTF-8.
odd="$work/caf"$'\xe9'
mkdir "$odd"
program_folder "$odd"
logs_the_call_in "$odd" "$work/elsewhere" "$odd/tolvane"
echo "a folder named in Latin-1: its own files"

# A path longer than PATH_MAX (4096), reached a step at a time.
deep=$work/deep
mkdir "$deep"
cd "$deep"
for i in $(seq 20); do
  part=$(printf 'level%02d-%0210d' "$i" 0)
  mkdir "$part"
  cd "$part"
done
[ "${#PWD}" -gt 4096 ] || { echo "the path is only ${#PWD} characters"; exit 1; }
program_folder .
logs_the_call_in . . env ./tolvane # env: bash would run it by its whole path
echo "a path of ${#PWD} characters: its own files"
# Started by name through the PATH from there, it cannot tell where it is:
# it says so (on stderr, and in a box that waits to be closed) and writes
# nothing.
rm -f Calls.log
env PATH=. tolvane 2>"$work/stderr" >/dev/null &
pids+=($!)
wait_for "it to say it cannot find its folder" 'grep -q "^tolvane: Tolvane cannot find the folder" "$work/stderr"' \
  || { echo "it said: $(cat "$work/stderr")"; exit 1; }
kill -9 "${pids[-1]}" 2>/dev/null || true
[ ! -e Calls.log ] || { echo "it logged the call somewhere it could not name"; exit 1; }
echo "a folder it cannot find: said so, nothing written"
cd "$work"

# Leftovers of saves cut short go, whichever file was being saved; the
# user's own copies beside the files stay, whatever their names, and so do a
# leftover's name that has a second name (a hard link) or another owner.
plain=$work/plain
mkdir "$plain"
program_folder "$plain"
for name in .tolvane-saving-PhoneRates.Txt.AbC123 .tolvane-saving-Tolvane.ini.x1Y2z3 \
  .tolvane-saving-Calls.pending.Qw3rTy .tolvane-saving-Calls.log.csv.Zz9Zz9 \
  PhoneRates.Txt.AbC123 PhoneRates.Txt.backup PhoneRates.Txt.201612 Calls.pending.backup phonerates.txt.Backup \
  Tolvane.ini.a1B2c3 PhoneRates.Txt.bak notes.AbC123; do
  echo leftover > "$plain/$name"
done
mkdir "$plain/.tolvane-saving-PhoneRates.Txt.XyZ789"
echo linked > "$plain/kept"
ln "$plain/kept" "$plain/.tolvane-saving-PhoneRates.Txt.LnK123"
if [ "$(id -u)" -eq 0 ]; then
  echo theirs > "$plain/.tolvane-saving-PhoneRates.Txt.ThE1r5"
  chown 65534 "$plain/.tolvane-saving-PhoneRates.Txt.ThE1r5"
fi
logs_the_call_in "$plain" "$work/elsewhere" "$plain/tolvane"
left=$(cd "$plain" && LC_ALL=C ls -A | grep -v '^\.tolvane\.lock$' | tr '\n' ' ')
wanted=".tolvane-saving-PhoneRates.Txt.LnK123 $([ "$(id -u)" -eq 0 ] && echo ".tolvane-saving-PhoneRates.Txt.ThE1r5 ").tolvane-saving-PhoneRates.Txt.XyZ789 \
Calls.log Calls.pending.backup PhoneRates.Txt PhoneRates.Txt.201612 PhoneRates.Txt.AbC123 PhoneRates.Txt.backup PhoneRates.Txt.bak \
Tolvane.ini.a1B2c3 kept notes.AbC123 phonerates.txt.Backup tolvane "
[ "$left" = "$wanted" ] || { echo "left:   $left"; echo "wanted: $wanted"; exit 1; }
echo "only the program's own leftovers were removed"

# A FIFO in the place of the lock: the start neither hangs opening it nor
# meters without a lock; it says truly what is there, and the FIFO stays.
rm -f "$plain/.tolvane.lock" "$XDG_RUNTIME_DIR"/tolvane-*.socket
mkfifo "$plain/.tolvane.lock"
"$plain/tolvane" 2>"$work/stderr" >/dev/null &
pids+=($!)
wait_for "it to say the FIFO is not its lock" 'grep -q "is not Tolvane.s lock file: it is a named pipe" "$work/stderr"' \
  || { echo "it said: $(cat "$work/stderr")"; exit 1; }
[ -p "$plain/.tolvane.lock" ] || { echo "the FIFO was replaced"; exit 1; }
compgen -G "$XDG_RUNTIME_DIR/tolvane-*.socket" >/dev/null && { echo "a meter runs without its lock"; exit 1; }
kill -9 "${pids[-1]}" 2>/dev/null || true
echo "a FIFO in place of the lock: no hang, said so, no meter"

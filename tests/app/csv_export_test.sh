#!/usr/bin/env bash
# tolvane --export-csv: without a display, from the log beside the program,
# the same bytes to a file and to standard output, read back by Python's
# csv module as a spreadsheet would; no log gives a message and status 1.
# usage: csv_export_test.sh PROGRAM
set -euo pipefail
program=$1
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
mkdir "$work/folder" "$work/elsewhere"
cp "$program" "$work/folder/tolvane"
printf '"15/12/2025      -      10:00:00      -      \xa33.00"\r\n"damaged"\r\n"09/12/2026      -      23:59:59      -      \xa312.35"\r\n' \
  > "$work/folder/Calls.log"
run() { (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/folder/tolvane" "$@"); }

before=$(md5sum < "$work/folder/Calls.log")
run --export-csv - > "$work/stdout.csv" 2>"$work/stderr"
grep -q "1 line of the log is not a call" "$work/stderr" || { echo "stderr: $(cat "$work/stderr")"; exit 1; }
run --export-csv "$work/file.csv" 2>/dev/null
cmp "$work/stdout.csv" "$work/file.csv" || { echo "standard output and the file differ"; exit 1; }
python3 - "$work/file.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    raw = f.read()
assert raw.endswith('\r\n') and '\n' not in raw.replace('\r\n', ''), 'every line ends with CR LF'
rows = list(csv.reader(raw.splitlines(keepends=True)))
assert [row[:3] for row in rows] == [['Date', 'Start time', 'Cost (GBP)'],
                                    ['2025-12-15', '10:00:00', '3.00'],
                                    ['2026-12-09', '23:59:59', '12.35']], rows
assert rows[0][3:] == ['End date', 'End time', 'Length', 'Seconds', 'Minutes charged', 'Bytes received',
                       'Bytes sent', 'Started by', 'Ended by'], rows[0]
assert all(row[3:] == [''] * 9 for row in rows[1:]), 'no record of these calls: the rest is empty'
print('the CSV reads back:', rows[1:])
PY
[ "$(md5sum < "$work/folder/Calls.log")" = "$before" ] || { echo "the log changed"; exit 1; }
rm "$work/folder/Calls.log"
set +e
run --export-csv - >/dev/null 2>"$work/stderr"
status=$?
set -e
[ "$status" -ne 0 ] || { echo "an export without a log exited 0"; exit 1; }
grep -q "^tolvane: There is no log" "$work/stderr" || { echo "it said: $(cat "$work/stderr")"; exit 1; }
echo "no log: said so, status $status"

# Only a regular file or a new name is written, and never the program's own files.
printf '"09/12/2026      -      10:00:00      -      \xa30.13"\r\n' > "$work/folder/Calls.log"
mkfifo "$work/fifo"
ln -s "$work/folder/Calls.log" "$work/link-to-log"
for target in "$work/fifo" /dev/null "$work/folder/Calls.log" "$work/link-to-log"; do
  before=$(md5sum < "$work/folder/Calls.log")
  set +e
  run --export-csv "$target" >/dev/null 2>"$work/stderr"
  status=$?
  set -e
  [ "$status" -eq 1 ] || { echo "--export-csv $target exited $status"; exit 1; }
  [ -s "$work/stderr" ] || { echo "--export-csv $target said nothing"; exit 1; }
  [ "$(md5sum < "$work/folder/Calls.log")" = "$before" ] || { echo "--export-csv $target changed the log"; exit 1; }
done
[ -p "$work/fifo" ] && [ -c /dev/null ] || { echo "the FIFO or the device was replaced"; exit 1; }
echo "a FIFO, a device, the log and a link to it: refused, status 1"

# A full disk: the old CSV stays whole and the export exits 1.
mkdir "$work/disk"
if mount -t tmpfs -o size=64k tmpfs "$work/disk" 2>/dev/null; then
  trap 'umount -l "$work/disk" 2>/dev/null || true; rm -rf "$work"' EXIT
  printf 'Date,Start time,Cost (GBP)\r\n2026-12-01,09:00:00,0.60\r\n' > "$work/disk/old.csv"
  old=$(md5sum < "$work/disk/old.csv")
  dd if=/dev/zero of="$work/disk/filler" bs=1k 2>/dev/null || true
  set +e
  run --export-csv "$work/disk/old.csv" >/dev/null 2>"$work/stderr"
  status=$?
  set -e
  [ "$status" -eq 1 ] || { echo "an export to a full disk exited $status"; exit 1; }
  [ "$(md5sum < "$work/disk/old.csv")" = "$old" ] || { echo "the old CSV was not kept whole"; exit 1; }
  echo "a full disk: the old CSV kept, status 1: $(cat "$work/stderr")"
else
  echo "(a full disk not tried: cannot mount a tmpfs here)"
fi

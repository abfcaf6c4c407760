#!/usr/bin/env bash
# tolvane --summary as a script uses it: without a display, the bill's month
# from Tolvane.ini beside the program, the date from the system clock
# (libfaketime), and the exit status telling how much of the limit is spent.
# usage: summary_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
[ -n "$(faketime_library)" ] || { echo "SKIP: libfaketime is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
mkdir "$work/folder" "$work/elsewhere"
cp "$program" "$work/folder/tolvane"
printf '"14/12/2026      -      10:00:00      -      \xa30.13"\r\n"15/12/2026      -      10:00:00      -      \xa30.09"\r\n' \
  > "$work/folder/Calls.log"
summary() {
  (cd "$work/elsewhere" && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM \
    && LC_ALL=C.UTF-8 fake_clock '@2026-12-20 12:00:00' "$work/folder/tolvane" --summary)
}
expect() { # settings, status, lines wanted
  printf '%b' "$1" > "$work/folder/Tolvane.ini"
  set +e
  out=$(summary)
  status=$?
  set -e
  [ "$status" -eq "$2" ] || { echo "with $1: status $status, not $2"; echo "$out"; exit 1; }
  shift 2
  for wanted in "$@"; do
    grep -qxF -- "$wanted" <<<"$out" || { echo "no line '$wanted' in:"; echo "$out"; exit 1; }
  done
}
expect '[Bill]\nFirstDay=15\n' 0 \
  "This month, 15 Dec 2026 – 14 Jan 2027: £0.09 (1 call), 0 min online, 1 call of unknown length" \
  "Last month, 15 Nov – 14 Dec 2026: £0.13 (1 call), 0 min online, 1 call of unknown length" \
  "This year, 2026: £0.22 (2 calls), 0 min online, 2 calls of unknown length" \
  "All calls: £0.22 (2 calls), 0 min online, 2 calls of unknown length" \
  "Monthly limit: none"
expect '[General]\nMonthlyLimit=0.12\n[Bill]\nFirstDay=15\n' 0 "Monthly limit: £0.12, 75 % of it spent"
expect '[General]\nMonthlyLimit=0.11\n[Bill]\nFirstDay=15\n' 2 "Monthly limit: £0.11, 81 % of it spent"
expect '[General]\nMonthlyLimit=0.09\n[Bill]\nFirstDay=15\n' 3 "Monthly limit: £0.09, 100 % of it spent"
expect '' 0 "This month, December 2026: £0.22 (2 calls), 0 min online, 2 calls of unknown length"
# A setting that cannot be taken is said on stderr; the figures are as for its default.
printf '[General]\nMonthlyLimit=0.20\n[Bill]\nFirstDay=29\n' > "$work/folder/Tolvane.ini"
set +e
out=$(summary 2>"$work/stderr")
status=$?
set -e
[ "$status" -eq 3 ] || { echo "with FirstDay=29: status $status, not 3"; exit 1; }
grep -qxF "This month, December 2026: £0.22 (2 calls), 0 min online, 2 calls of unknown length" <<<"$out" || { echo "$out"; exit 1; }
grep -q "^tolvane: \[Bill\] FirstDay=29 in '.*/Tolvane.ini' is not a day from 1 to 28" "$work/stderr" \
  || { echo "stderr: $(cat "$work/stderr")"; exit 1; }
# And as JSON for scripts, with the same exit status.
set +e
json=$(cd "$work/elsewhere" && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM \
  && LC_ALL=C.UTF-8 fake_clock '@2026-12-20 12:00:00' "$work/folder/tolvane" --summary --json 2>/dev/null)
status=$?
set -e
[ "$status" -eq 3 ] || { echo "--summary --json: status $status"; exit 1; }
if command -v python3 >/dev/null; then
  python3 -c 'import json, sys; d = json.loads(sys.argv[1]); assert d["this_month"]["spent"] == "0.22", d; assert d["monthly_limit"]["percent_spent"] == 110, d' "$json"
fi
echo "--summary counts the bill's month and exits 0, 2 and 3 by the share of the limit"

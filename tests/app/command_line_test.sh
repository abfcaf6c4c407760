#!/usr/bin/env bash
# The command line needs no display: --help and --version print and exit 0,
# an unknown option or argument, or options that cannot go together, say so
# and exit 2; output that cannot be written exits 1; and none of them
# reaches a meter running from the same folder.
# usage: command_line_test.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

# With no display at all, the window cannot open: the one line says so, and
# what serves instead.
set +e
err=$(run 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "^tolvane: no display to open a window on.*--no-window" <<<"$err" \
  || { echo "with no display: status $status, said: $err"; exit 1; }

out=$(run --version)
[ "$out" = "tolvane 1.0.0" ] || { echo "--version printed: $out"; exit 1; }
out=$(run --help)
for wanted in "Usage:" "--help" "--version"; do
  grep -q -- "$wanted" <<<"$out" || { echo "--help does not mention $wanted:"; echo "$out"; exit 1; }
done
# An unknown option, a stray argument and options that cannot go together
# all say so and exit with status 2.
for wrong in --bogus -x stray "--export-csv a.csv --summary" "--summary --status" "--no-window --minimized" \
             "--json" "--export-csv - --json" "--status --tariff t.ini" "--check-tariff a.ini b.ini"; do
  set +e
  # shellcheck disable=SC2086 # each row is its words
  err=$(cd "$work" && run $wrong 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -eq 2 ] || { echo "$wrong exited $status, not 2"; exit 1; }
  grep -q "^tolvane: " <<<"$err" || { echo "$wrong said: $err"; exit 1; }
done
[ ! -e "$work/a.csv" ] || { echo "--export-csv a.csv --summary wrote the CSV"; exit 1; }
# Where standard output cannot take the output (a full disk), the status says so.
printf '"14/12/2026      -      10:00:00      -      \xa30.13"\r\n' > "$work/Calls.log"
copy=$work/copy
mkdir "$copy"
cp "$program" "$copy/tolvane"
cp "$work/Calls.log" "$copy/Calls.log"
# A pipe whose reader has gone: the same, never death by SIGPIPE (141).
closed_pipe() { # COMMAND...: its exit status with standard output a pipe nobody reads
  python3 -c 'import os, subprocess, sys
r, w = os.pipe(); os.close(r)
sys.exit(subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.DEVNULL).returncode % 256)' "$@"
}
for option in --help --version --summary "--export-csv -" "--summary --json" "--status" "--status --json"; do
  set +e
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$copy/tolvane" $option >/dev/full 2>/dev/null
  status=$?
  set -e
  [ "$status" -eq 1 ] || { echo "$option onto a full standard output exited $status, not 1"; exit 1; }
  if command -v python3 >/dev/null; then
    set +e
    # shellcheck disable=SC2086
    closed_pipe env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$copy/tolvane" $option
    status=$?
    set -e
    [ "$status" -eq 1 ] || { echo "$option into a closed pipe exited $status, not 1"; exit 1; }
  fi
done
# Files that cannot be read: --status still says what it can, tells why,
# and exits 1.
for unreadable in Calls.log Tolvane.ini; do
  rm -f "$copy/Calls.log"
  mkdir "$copy/$unreadable"
  for option in --status "--status --json"; do
    set +e
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$copy/tolvane" $option >/dev/null 2>"$work/err"
    status=$?
    set -e
    if [ "$unreadable" = Calls.log ] && [ "$option" = --status ]; then
      [ "$status" -eq 0 ] || { echo "--status, which does not read the log, exited $status"; exit 1; }
      continue
    fi
    [ "$status" -eq 1 ] && grep -q "$unreadable" "$work/err" \
      || { echo "$option with $unreadable unreadable: status $status, said: $(cat "$work/err")"; exit 1; }
  done
  rmdir "$copy/$unreadable"
done
# Another user's log is not read, and they are told why.
if [ "$(id -u)" -eq 0 ]; then
  cp "$work/Calls.log" "$copy/Calls.log"
  chown 65534 "$copy/Calls.log"
  for option in --summary "--status --json"; do
    set +e
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$copy/tolvane" $option >/dev/null 2>"$work/err"
    status=$?
    set -e
    [ "$status" -eq 1 ] && grep -q "Calls.log' belongs to another user" "$work/err" \
      || { echo "$option with another user's log: status $status, said: $(cat "$work/err")"; exit 1; }
  done
fi
rm -rf "$copy" "$work/Calls.log" "$work/err"
# Nothing of the single-meter lock or socket was made: no meter was asked.
[ -z "$(ls -A "$work")" ] || { echo "the command line reached for a meter: $(ls "$work")"; exit 1; }
echo "--help, --version and wrong options work without a display"

# --check-tariff: the folder's own tariff in words, each mistake of one
# with its line and status 2, and the rates file's tariff where there is none.
mkdir "$copy"
cp "$program" "$copy/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$copy/PhoneRates.Txt"
out=$("$copy/tolvane" --check-tariff)
grep -qx "There is no Tariff.ini: calls are charged by the rates of PhoneRates.Txt." <<<"$out" \
  && grep -q '^  band "standard rate": Mon-Fri, 08:00-18:00: £0.04 a unit$' <<<"$out" \
  || { echo "--check-tariff with no tariff printed:"; echo "$out"; exit 1; }
printf '[Tariff]\nCurrency = US$\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n' > "$copy/Tariff.ini"
out=$("$copy/tolvane" --check-tariff)
grep -q '^  Wed [0-9-]* 10:00, 0:00:21: US\$1.16 (2 units US\$1.16)$' <<<"$out" \
  || { echo "--check-tariff of a tariff printed:"; echo "$out"; exit 1; }
printf '[Tariff]\nUnit = 20\n[Band Night]\nHours = 22-06\nPrice = 0.29\n' > "$copy/Tariff.ini"
set +e
out=$("$copy/tolvane" --check-tariff)
status=$?
set -e
[ "$status" -eq 2 ] && grep -q 'Tariff.ini:4: Hours "22-06" are not hours of the form 08:00-18:00$' <<<"$out" \
  || { echo "--check-tariff of a tariff with a mistake: status $status, printed:"; echo "$out"; exit 1; }
echo "--check-tariff: a tariff in words, its mistakes by line, the rates file's where there is none"

# --calls and --summary --tariff FILE: what the calls would have cost on
# another tariff, beside what they cost; the log left as it was.
printf '"09/12/2026      -      10:00:00      -      \xa30.13"\r\n"10/12/2026      -      20:00:00      -      \xa30.07"\r\n' \
  > "$copy/Calls.log"
printf 'start=2026-12-09T10:00:00+00:00 end=2026-12-09T10:02:15+00:00 seconds=135 minutes=2 cost=0.13\n' \
  > "$copy/Calls.details"
printf '[Tariff]\nName = Handset\nCurrency = US$\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n' > "$work/other.ini"
before=$(sha256sum "$copy/Calls.log" "$copy/Calls.details")
out=$("$copy/tolvane" --calls --tariff "$work/other.ini")
# 135 s begins 7 blocks of 20 s: 7 x 0.58.
[ "$out" = "09/12/2026 10:00:00–10:02:15  0:02:15  2 min charged  £0.13  on the other tariff US\$4.06
10/12/2026 20:00:00  length not known  £0.07  on the other tariff not known" ] \
  || { echo "--calls --tariff printed:"; echo "$out"; exit 1; }
out=$("$copy/tolvane" --summary --tariff "$work/other.ini")
grep -qx '  all calls: US\$4.06 for 2 calls, 1 not costed (length not known)' <<<"$out" \
  || { echo "--summary --tariff printed:"; echo "$out"; exit 1; }
out=$("$copy/tolvane" --calls --json --tariff "$work/other.ini")
grep -q '"cost_on_tariff":"4.06","cost_on_tariff_shown":"US\$4.06"' <<<"$out" \
  || { echo "--calls --json --tariff printed:"; echo "$out"; exit 1; }
[ "$(sha256sum "$copy/Calls.log" "$copy/Calls.details")" = "$before" ] || { echo "the log was written"; exit 1; }
printf '[Tariff]\nPrice = none\n' > "$work/other.ini"
set +e
"$copy/tolvane" --summary --tariff "$work/other.ini" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q 'other.ini:2: Price "none" is not an amount' "$work/err" \
  || { echo "--summary with a wrong tariff: status $status, said: $(cat "$work/err")"; exit 1; }
echo "--calls and --summary --tariff: the calls on another tariff, the log untouched"

# A log with calls in two currencies: each call in its own, each total apart,
# the CSV with a column naming each call's currency.
printf '"09/12/2026      -      10:00:00      -      \xa30.13"\r\n"10/12/2026      -      20:00:00      -      \x800.40"\r\n"11/12/2026      -      20:00:00      -      \x801.05"\r\n' \
  > "$copy/Calls.log"
printf 'start=2026-12-10T20:00:00+00:00 end=2026-12-10T20:01:00+00:00 seconds=60 minutes=2 cost=0.4 tariff=Zone currency=%%E2%%82%%AC/2\n' \
  > "$copy/Calls.details"
out=$("$copy/tolvane" --calls)
[ "$out" = "09/12/2026 10:00:00  length not known  £0.13
10/12/2026 20:00:00–20:01:00  0:01:00  2 units charged  €0.40
11/12/2026 20:00:00  length not known  €1.05" ] || { echo "--calls in two currencies printed:"; echo "$out"; exit 1; }
"$copy/tolvane" --calls --json | grep -q '"cost":"0.4","cost_shown":"€0.40","currency":"€"' \
  || { echo "--calls --json in two currencies printed:"; "$copy/tolvane" --calls --json; exit 1; }
out=$("$copy/tolvane" --summary)
grep -qx 'All calls: £0.13 (1 call); €1.45 (2 calls), 1 min online, 2 calls of unknown length' <<<"$out" \
  || { echo "--summary in two currencies printed:"; echo "$out"; exit 1; }
"$copy/tolvane" --summary --json \
  | grep -q '"all_calls":{"calls":3,"calls_of_unknown_length":2,"other_currencies":\[{"calls":2,"currency":"€","spent":"1.45","spent_shown":"€1.45"}\],"seconds_online":60,"spent":"0.13","spent_shown":"£0.13"}' \
  || { echo "--summary --json in two currencies printed:"; "$copy/tolvane" --summary --json; exit 1; }
out=$("$copy/tolvane" --export-csv - | tr -d '\r')
[ "$out" = "Date,Start time,Cost,End date,End time,Length,Seconds,Minutes charged,Bytes received,Bytes sent,Started by,Ended by,Currency
2026-12-09,10:00:00,0.13,,,,,,,,,,£
2026-12-10,20:00:00,0.40,2026-12-10,20:01:00,0:01:00,60,2,,,,,€
2026-12-11,20:00:00,1.05,,,,,,,,,,€" ] || { echo "--export-csv in two currencies wrote:"; echo "$out"; exit 1; }
echo "a log in two currencies: each call in its own, each total apart, the CSV saying each call's"

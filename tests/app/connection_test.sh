#!/usr/bin/env bash
# The connection starts and stops the call, with no click: the real program
# on an X server (with_xvfb.sh), in a network namespace of its own, on a
# clock set to a Wednesday morning and running ten times fast (faketime).
# An interface named like a modem's (a veth pair: ppp9) is added and brought
# up, then deleted two minutes later; the call is in the log with its start
# time and cost. Then an interface already up when the program starts:
# metered from the start, and said so. Skips where no namespace can be made.
# usage: connection_test.sh PROGRAM
set -euo pipefail
program=$1
command -v faketime >/dev/null || { echo "SKIP: faketime is not installed"; exit 77; }
command -v ip >/dev/null || { echo "SKIP: ip (iproute2) is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
# faketime preloads its library ahead of AddressSanitizer's, which a
# sanitizer build would otherwise refuse.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/folder"
cp "$program" "$work/folder/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/folder/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n' > "$work/folder/Tolvane.ini"
log=$work/folder/Calls.log

# Starts the program in a namespace of its own; $pid is the program itself.
start() {
  faketime -f '@2026-12-09 10:00:00 x10' unshare -n "$work/folder/tolvane" >"$work/stderr" 2>&1 &
  for _ in $(seq 50); do
    pid=$(pgrep -f "^$work/folder/tolvane" | head -n 1) && [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "the program did not start"; exit 1; }
}
in_namespace() { nsenter -t "$pid" -n "$@"; }
wait_for() { # waits up to a second (or as many as given) for a condition
  for _ in $(seq $((20 * ${2:-1}))); do eval "$1" && return 0; sleep 0.05; done
  return 1
}

start
sleep 1
[ ! -e "$work/folder/Calls.pending" ] || { echo "a call started with no connection"; exit 1; }
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for '[ -e "$work/folder/Calls.pending" ]' || { echo "no call started within a second of ppp9 coming up"; exit 1; }
echo "ppp9 up: a call started"
sleep 13 # two minutes and ten seconds on the program's clock
in_namespace ip link del ppp9
wait_for '[ -e "$log" ]' || { echo "no call logged within a second of ppp9 going"; cat "$work/stderr"; exit 1; }
[ "$(wc -l < "$log")" -eq 1 ] || { echo "the log: $(cat "$log")"; exit 1; }
grep -aq $'^"09/12/2026      -      10:00:[0-5][0-9]      -      \xa30\\.13"\r$' "$log" \
  || { echo "the log line: $(cat -v "$log")"; exit 1; }
[ ! -e "$work/folder/Calls.pending" ] || { echo "Calls.pending was left behind"; exit 1; }
echo "ppp9 gone: the call is in the log: $(tr -d '\r' < "$log" | iconv -f windows-1252 -t utf-8)"
# Up again: a new call, as a redial is.
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for '[ -e "$work/folder/Calls.pending" ]' || { echo "no second call on the redial"; exit 1; }
in_namespace ip link set ppp9 down
wait_for '[ "$(wc -l < "$log")" -eq 2 ]' || { echo "the second call was not logged"; exit 1; }
echo "a redial is a second call"
kill "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
pid=

# Already up when the program starts: metered at once. The namespace is
# made first, with the interface up in it, and the program started there.
unshare -n bash -c '
  ip link add ppp9 type veth peer name x9 && ip link set ppp9 up
  exec faketime -f "@2026-12-09 11:00:00 x10" "$0"' "$work/folder/tolvane" >"$work/stderr" 2>&1 &
for _ in $(seq 50); do
  pid=$(pgrep -f "^$work/folder/tolvane" | head -n 1) && [ -n "$pid" ] && break
  sleep 0.1
done
# (as soon as the program is up: a sanitizer build takes a few seconds)
wait_for '[ -e "$work/folder/Calls.pending" ]' 10 || { echo "a connection up at the start was not metered"; exit 1; }
grep -aq '"09/12/2026      -      11:00:[0-5][0-9]' "$work/folder/Calls.pending" \
  || { echo "the running call: $(cat -v "$work/folder/Calls.pending")"; exit 1; }
kill "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
pid=
[ "$(wc -l < "$log")" -eq 3 ] || { echo "ending the program did not log the call"; exit 1; }
echo "up at the start: metered from the start, and logged at the end"

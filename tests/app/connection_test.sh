#!/usr/bin/env bash
# The connection starts and stops the call, with no click: the real program
# on an X server (with_xvfb.sh), in a network namespace of its own, on a
# clock set to a Wednesday morning and running ten times fast (libfaketime).
# An interface named like a modem's (a veth pair: ppp9) is added and brought
# up, then deleted once two minutes are charged; the call is in the log with
# its start time and cost. Then an interface already up when the program
# starts: metered from the start, and said so. Skips where no namespace can
# be made.
# usage: connection_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
[ -n "$(faketime_library)" ] || { echo "SKIP: libfaketime is not installed"; exit 77; }
command -v ip >/dev/null || { echo "SKIP: ip (iproute2) is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
make_work
pid=
trap '{ [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && fake_clock_leftovers "$pid"; } || true; end_descendants; rm -rf "$work"' EXIT
mkdir "$work/folder"
cp "$program" "$work/folder/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/folder/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n' > "$work/folder/Tolvane.ini"
log=$work/folder/Calls.log
pending=$work/folder/Calls.pending

# The program itself, once it runs (not unshare before its exec).
find_program() {
  wait_for "the program to start" 'pid=$(pgrep -f "^$work/folder/tolvane" | head -n 1) && [ -n "$pid" ]' \
    || { cat "$work/stderr"; exit 1; }
}
# Its main window on screen: by then it watches the connection.
wait_for_window() {
  wait_for "the main window" 'xdotool search --onlyvisible --name "^Tolvane\$" >/dev/null 2>&1' \
    || { cat "$work/stderr"; exit 1; }
}
in_namespace() { nsenter -t "$pid" -n "$@"; }
end_program() {
  kill "$pid"
  wait_gone "$pid" "the program to end after SIGTERM" || exit 1
  pid=
}
lines() { [ -f "$log" ] && wc -l < "$log" || echo 0; }

fake_clock_env '@2026-12-09 10:00:00 x10'
unshare -n env "${fake_env[@]}" "$work/folder/tolvane" >"$work/stderr" 2>&1 &
find_program
wait_for_window
[ ! -e "$pending" ] || { echo "a call started with no connection"; exit 1; }
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a call to start when ppp9 came up" '[ -e "$pending" ]' || { cat "$work/stderr"; exit 1; }
echo "ppp9 up: a call started"
# The call carries traffic: 20 datagrams of 1000 bytes each way, broadcast
# out of each end of the pair (what goes out of x9 comes in on ppp9).
in_namespace ip link set x9 up
in_namespace ip addr add 10.9.0.1/24 dev ppp9
in_namespace ip addr add 10.9.1.2/24 dev x9
send_out_of() {
  in_namespace python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, sys.argv[1].encode())
for _ in range(20):
    s.sendto(b"x" * 1000, (sys.argv[2], 9))' "$1" "$2"
}
send_out_of ppp9 10.9.0.255
send_out_of x9 10.9.1.255
read -r received sent < <(in_namespace awk '$1 == "ppp9:" { print $2, $10 }' /proc/net/dev)
echo "ppp9's own counters after the traffic: $received received, $sent sent"
# Two minutes charged (twelve seconds here, or more on a busy machine): the
# running call's record says so, and the link goes at once.
two_minutes_charged() { grep -aq $'\xa30\\.13"' "$pending" 2>/dev/null; }
wait_for "two minutes charged (£0.13 in Calls.pending)" two_minutes_charged \
  || { cat -v "$pending"; cat "$work/stderr"; exit 1; }
in_namespace ip link del ppp9
wait_for "the call to be logged when ppp9 went" '[ -s "$log" ]' || { cat "$work/stderr"; exit 1; }
[ "$(lines)" -eq 1 ] || { echo "the log: $(cat "$log")"; exit 1; }
# The clock runs ten times fast: a busy machine may take a fake minute or
# more to start the program, so the call starts some time in the hour,
# whose rate is the same throughout.
grep -aq $'^"09/12/2026      -      10:[0-5][0-9]:[0-5][0-9]      -      \xa30\\.13"\r$' "$log" \
  || { echo "the log line: $(cat -v "$log")"; exit 1; }
wait_for "Calls.pending to go once the call was logged" '[ ! -e "$pending" ]' || exit 1
echo "ppp9 gone: the call is in the log: $(tr -d '\r' < "$log" | iconv -f windows-1252 -t utf-8)"
# Its whole record: started and ended by the connection, over ppp9, with at
# least the traffic sent and no more than the counters had by the second
# minute (the link's own end tells nothing more on a veth pair).
"$work/folder/tolvane" --calls --json > "$work/calls.json"
python3 - "$work/calls.json" "$received" "$sent" <<'PY' || { cat "$work/calls.json"; exit 1; }
import json, sys
calls = json.load(open(sys.argv[1]))
received, sent = int(sys.argv[2]), int(sys.argv[3])
assert len(calls) == 1, calls
call = calls[0]
assert call['started_by'] == 'connection' and call['ended_by'] == 'connection', call
assert call['interface'] == 'ppp9', call
assert call['minutes_charged'] == 2 and call['cost'] == '0.13', call
assert 120 <= call['seconds'] < 180, call
assert 20000 <= call['bytes_received'] and 20000 <= call['bytes_sent'], call
assert call['bytes_received'] <= received + 4096 and call['bytes_sent'] <= sent + 4096, (call, received, sent)
print('its record:', call['seconds'], 's,', call['bytes_received'], 'bytes in,', call['bytes_sent'], 'bytes out')
PY
# Up again: a new call, as a redial is.
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a second call on the redial" '[ -e "$pending" ]' || exit 1
in_namespace ip link set ppp9 down
wait_for "the second call in the log" '[ "$(lines)" -eq 2 ]' || { cat "$log"; exit 1; }
echo "a redial is a second call"
end_program

# Already up when the program starts: metered at once. The namespace is
# made first, with the interface up in it, and the program started there.
fake_clock_env '@2026-12-09 11:00:00 x10'
unshare -n bash -c '
  ip link add ppp9 type veth peer name x9 && ip link set ppp9 up
  exec env "$@"' bash "${fake_env[@]}" "$work/folder/tolvane" >"$work/stderr" 2>&1 &
find_program
wait_for "a connection up at the start to be metered" '[ -e "$pending" ]' || { cat "$work/stderr"; exit 1; }
grep -aq '"09/12/2026      -      11:[0-5][0-9]:[0-5][0-9]' "$pending" \
  || { echo "the running call: $(cat -v "$pending")"; exit 1; }
end_program
[ "$(lines)" -eq 3 ] || { echo "ending the program did not log the call"; cat "$log"; exit 1; }
echo "up at the start: metered from the start, and logged at the end"

#!/usr/bin/env bash
# tolvane --no-window: the meter with no display at all, in a network
# namespace of its own, on a bus of its own (run under with_session_bus.sh),
# on a clock set to a Wednesday morning and running ten times fast
# (faketime). It refuses to start with no connection set; a modem-like
# interface (ppp9) coming up starts a call, going down two minutes later
# logs it; --status reads the meter over the bus; SIGTERM during a call
# logs it as Stop would. No GUI platform is loaded.
# usage: no_window_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
[ -n "$(faketime_library)" ] || { echo "SKIP: libfaketime is not installed"; exit 77; }
command -v ip >/dev/null || { echo "SKIP: ip (iproute2) is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
make_work
pid=
trap '{ [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && fake_clock_leftovers "$pid"; } || true; end_descendants; rm -rf "$work"' EXIT
folder=$work/box
mkdir "$folder"
cp "$program" "$folder/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$folder/PhoneRates.Txt"
log=$folder/Calls.log
pending=$folder/Calls.pending
lines() { [ -f "$log" ] && wc -l < "$log" || echo 0; }

# No connection set: it says so and does not start.
set +e
"$folder/tolvane" --no-window 2>"$work/stderr"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "with no connection set: status $status, not 2"; exit 1; }
grep -q "set its network interface" "$work/stderr" || { echo "it said: $(cat "$work/stderr")"; exit 1; }
echo "no connection set: said so, status 2"

# One no interface can have: told as this mode has it, with no buttons to fall back on.
printf '[Connection]\nInterface=bad name\n' > "$folder/Tolvane.ini"
set +e
"$folder/tolvane" --no-window 2>"$work/stderr"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "Interface=bad name in '$folder/Tolvane.ini' cannot be the name" "$work/stderr" \
  && ! grep -q "Start and Stop" "$work/stderr" || { echo "a wrong interface: status $status, said: $(cat "$work/stderr")"; exit 1; }
echo "an interface no interface can have: said as this mode has it, status 2"

printf '[Connection]\nInterface=ppp9\n' > "$folder/Tolvane.ini"
start() {
  fake_clock_env '@2026-12-09 10:00:00 x10'
  unshare -n env "${fake_env[@]}" "$folder/tolvane" --no-window >"$work/stdout" 2>"$work/stderr" &
  wait_for "the meter to start" 'pid=$(pgrep -f "^$folder/tolvane --no-window" | head -n 1) && [ -n "$pid" ]' || exit 1
  wait_for "the meter on the bus" '"$folder/tolvane" --status 2>/dev/null | grep -qx "waiting for ppp9"' \
    || { cat "$work/stderr"; exit 1; }
}
in_namespace() { nsenter -t "$pid" -n "$@"; }
start
# No display was opened: no platform plugin was even loaded.
! grep -q "libqxcb\|libqoffscreen\|libqwayland" "/proc/$pid/maps" || { echo "a GUI platform was loaded"; exit 1; }
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a call to start when ppp9 came up" '[ -e "$pending" ]' || { cat "$work/stderr"; exit 1; }
"$folder/tolvane" --status --json | grep -q '"state":"call"' || { echo "--status during the call: $("$folder/tolvane" --status --json)"; exit 1; }
two_minutes_charged() { grep -aq $'\xa30\\.13"' "$pending" 2>/dev/null; }
wait_for "two minutes charged (£0.13 in Calls.pending)" two_minutes_charged || { cat "$work/stderr"; exit 1; }
in_namespace ip link del ppp9
wait_for "the call in the log when ppp9 went" '[ "$(lines)" -eq 1 ]' || { cat "$work/stderr"; exit 1; }
grep -aq $'^"09/12/2026      -      10:[0-5][0-9]:[0-5][0-9]      -      \xa30\\.13"\r$' "$log" \
  || { echo "the log line: $(cat -v "$log")"; exit 1; }
# The journal sees the call: a line as it starts, and one as it is logged.
grep -q "^tolvane: a call started: 09/12/2026 10:[0-5][0-9]:[0-5][0-9], on ppp9$" "$work/stderr" \
  && grep -aq $'^tolvane: the call was added to the log: 09/12/2026      -      10:[0-5][0-9]:[0-5][0-9]      -      \xc2\xa30\\.13$' "$work/stderr" \
  || { echo "stderr: $(cat -v "$work/stderr")"; exit 1; }
echo "ppp9 up, two minutes, down: the call is in the log, and said on stderr"

# What a call carried, on the bus and in its record: each counter its own.
# More goes out of ppp9 than comes in, and on the redial below (the same
# link set down and up) its counters differ as the call starts.
send_out_of() {
  in_namespace python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, sys.argv[1].encode())
for _ in range(int(sys.argv[3])):
    s.sendto(b"x" * 1000, (sys.argv[2], 9))' "$1" "$2" "$3"
}
on_the_bus() {
  dbus-send --session --print-reply=literal --dest=org.tolvane.Tolvane /org/tolvane/Tolvane \
    org.freedesktop.DBus.Properties.Get string:org.tolvane.Tolvane.Meter1 "string:$1" | awk '{ print $NF }'
}
# Within 4 KB over what was sent (the link's own few packets), never under.
about() { [ "$1" -ge "$2" ] && [ "$1" -lt $(($2 + 4096)) ]; }
carried_on_the_bus() {
  local sent received
  sent=$(on_the_bus BytesSent) received=$(on_the_bus BytesReceived)
  about "$sent" "$1" && about "$received" "$2" || { echo "on the bus: $sent sent, $received received; not about $1 and $2"; return 1; }
}
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a call to start when ppp9 came up" '[ -e "$pending" ]' || { cat "$work/stderr"; exit 1; }
in_namespace ip link set x9 up
in_namespace ip addr add 10.9.0.1/24 dev ppp9
in_namespace ip addr add 10.9.1.2/24 dev x9
send_out_of ppp9 10.9.0.255 30
send_out_of x9 10.9.1.255 5
wait_for "the call's bytes on the bus" 'carried_on_the_bus 30000 5000 >/dev/null' || { carried_on_the_bus 30000 5000; exit 1; }
in_namespace ip link set ppp9 down
wait_for "the call in the log when ppp9 went down" '[ "$(lines)" -eq 2 ]' || { cat "$work/stderr"; exit 1; }
in_namespace ip link set ppp9 up
wait_for "a call on the redial" '[ -e "$pending" ]' || { cat "$work/stderr"; exit 1; }
send_out_of ppp9 10.9.0.255 10
send_out_of x9 10.9.1.255 25
wait_for "the redialled call's bytes on the bus" 'carried_on_the_bus 10000 25000 >/dev/null' || { carried_on_the_bus 10000 25000; exit 1; }
in_namespace ip link del ppp9
wait_for "the redialled call in the log" '[ "$(lines)" -eq 3 ]' || { cat "$work/stderr"; exit 1; }
"$folder/tolvane" --calls --json > "$work/calls.json"
python3 - "$work/calls.json" <<'PY' || { cat "$work/calls.json"; exit 1; }
import json, sys
calls = json.load(open(sys.argv[1]))
for call, (sent, received) in zip(calls[1:], [(30000, 5000), (10000, 25000)]):
    assert sent <= call['bytes_sent'] < sent + 4096, call
    assert received <= call['bytes_received'] < received + 4096, call
PY
echo "what each call carried: each counter its own, on the bus and in the record, a redial too"

# SIGTERM during a call: logged as Stop would, said on stderr, status 0.
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a second call" '[ -e "$pending" ]' || exit 1
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter" || exit 1
set +e; wait "$pid" 2>/dev/null; status=$?; set -e
pid=
[ "$(lines)" -eq 4 ] || { echo "SIGTERM did not log the call: $(cat -v "$log")"; exit 1; }
[ ! -e "$pending" ] || { echo "Calls.pending was left behind"; exit 1; }
grep -q "the running call was added to the log" "$work/stderr" || { echo "stderr: $(cat "$work/stderr")"; exit 1; }
echo "SIGTERM during a call: logged, said so"

# One meter per folder holds for it too.
start
set +e
"$folder/tolvane" --no-window 2>"$work/second"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "already running" "$work/second" || { echo "a second meter: $status $(cat "$work/second")"; exit 1; }
# Even once its lock file was removed while it ran: it makes a new one.
rm "$folder/.tolvane.lock"
wait_for "the meter to make its lock file again" 'grep -q "was removed or replaced while Tolvane ran" "$work/stderr"' \
  || { cat "$work/stderr"; exit 1; }
set +e
timeout "$wait_limit" "$folder/tolvane" --no-window 2>"$work/second"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "already running" "$work/second" \
  || { echo "a second meter after the lock file was removed: $status $(cat "$work/second")"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter" || exit 1
pid=
echo "one meter per folder: a second start ends"

# Folders whose names are not UTF-8: --status finds the meter of its own
# folder on the bus, and not another folder's.
for name in $'\xff'one $'\xff'two; do
  mkdir "$work/$name"
  cp "$folder/tolvane" "$folder/PhoneRates.Txt" "$folder/Tolvane.ini" "$work/$name/"
done
one=$work/$'\xff'one two=$work/$'\xff'two
unshare -n "$one/tolvane" --no-window >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_for "the meter in a folder named in other bytes on the bus" \
  '"$one/tolvane" --status 2>/dev/null | grep -qx "waiting for ppp9"' || { cat "$work/stderr"; exit 1; }
[ "$("$two/tolvane" --status)" = "not running" ] || { echo "another folder's --status: $("$two/tolvane" --status)"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter" || exit 1
pid=
echo "folders named in other bytes: each --status its own"

# A meter killed in a call: the next start logs the call, once, and says so.
rm -f "$one/Calls.log"
unshare -n "$one/tolvane" --no-window >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_for "the meter on the bus" '"$one/tolvane" --status 2>/dev/null | grep -qx "waiting for ppp9"' || exit 1
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a call to start" '[ -s "$one/Calls.pending" ]' || { cat "$work/stderr"; exit 1; }
kill -KILL "$pid"
wait_gone "$pid" "SIGKILL to end the meter" || exit 1
[ ! -e "$one/Calls.log" ] || { echo "a killed meter logged its call"; exit 1; }
unshare -n "$one/tolvane" --no-window >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_for "the call left behind in the log" '[ -f "$one/Calls.log" ] && [ "$(wc -l < "$one/Calls.log")" -eq 1 ]' \
  || { cat "$work/stderr"; exit 1; }
wait_for "the recovery said on stderr" 'grep -q "as of its last charged minute" "$work/stderr"' || { cat "$work/stderr"; exit 1; }

# SIGTERM in a call the log cannot take: the call is kept, and the status says so.
mv "$one/Calls.log" "$one/Calls.log.kept"
mkdir "$one/Calls.log"
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a call to start" '[ -s "$one/Calls.pending" ]' || { cat "$work/stderr"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter" || exit 1
set +e; wait "$pid"; status=$?; set -e
pid=
[ "$status" -eq 1 ] || { echo "SIGTERM with a call the log cannot take: status $status, not 1"; cat "$work/stderr"; exit 1; }
[ -s "$one/Calls.pending" ] || { echo "the call was not kept"; exit 1; }
echo "killed in a call: logged at the next start; a call the log cannot take: kept, status 1"

#!/usr/bin/env bash
# A session bus that takes connections but never answers (its daemon
# stopped): the meter goes on without it. With no window, in a network
# namespace of its own, ppp9 coming up and going down meters and logs a
# call, --status answers from the files, and SIGTERM during a call logs it
# and ends the program; with a window (on with_xvfb.sh's display), the
# window comes up and SIGTERM ends it. Each of these waited on the bus for
# good before.
# usage: silent_bus_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
command -v ip >/dev/null || { echo "SKIP: ip (iproute2) is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
make_work
pid= bus=
trap '{ [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; } || true
  { [ -n "$bus" ] && kill -CONT "$bus" 2>/dev/null && kill "$bus" 2>/dev/null; } || true
  end_descendants; rm -rf "$work"' EXIT
folder=$work/box
mkdir "$folder"
cp "$program" "$folder/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$folder/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n' > "$folder/Tolvane.ini"
log=$folder/Calls.log
pending=$folder/Calls.pending
lines() { [ -f "$log" ] && wc -l < "$log" || echo 0; }

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/address" 4>"$work/bus-pid"
wait_for "the bus to start" '[ -s "$work/bus-pid" ]' || exit 1
bus=$(cat "$work/bus-pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/address")
kill -STOP "$bus"

# With no window.
(unset DISPLAY; exec unshare -n "$folder/tolvane" --no-window) >"$work/stdout" 2>"$work/stderr" &
wait_for "the meter to start" 'pid=$(pgrep -f "^$folder/tolvane --no-window" | head -n 1) && [ -n "$pid" ]' || exit 1
wait_for "the meter to say the bus does not answer" 'grep -q "the session bus does not answer" "$work/stderr"' \
  || { program_state "$pid"; exit 1; }
wait_for "--status to say the meter waits" '"$folder/tolvane" --status 2>/dev/null | grep -qx "waiting for ppp9"' \
  || { program_state "$pid"; exit 1; }
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a call to start when ppp9 came up" '[ -s "$pending" ]' || { cat "$work/stderr"; program_state "$pid"; exit 1; }
"$folder/tolvane" --status | grep -q "min online$" || { echo "--status during the call: $("$folder/tolvane" --status)"; exit 1; }
nsenter -t "$pid" -n ip link del ppp9
wait_for "the call in the log when ppp9 went" '[ "$(lines)" -eq 1 ]' || { cat "$work/stderr"; program_state "$pid"; exit 1; }
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a second call" '[ -s "$pending" ]' || exit 1
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter" || { program_state "$pid"; exit 1; }
pid=
[ "$(lines)" -eq 2 ] || { echo "SIGTERM did not log the call: $(cat -v "$log")"; exit 1; }
echo "no window: two calls metered and logged, --status answered, SIGTERM ended it"

# A bus that answers the greeting, at once or after 1.5 s, and stalls
# after it: the meter goes without it as with one that never answers, and
# --status answers from the files.
for delay in 0 1.5; do
  python3 "$(dirname "$0")/stalling_bus.py" "$work/stalling.sock" "$delay" greeting &
  stalling=$!
  wait_for "the stalling bus to listen" '[ -S "$work/stalling.sock" ]' || exit 1
  (unset DISPLAY; export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/stalling.sock; exec unshare -n "$folder/tolvane" --no-window) \
    >"$work/stdout" 2>"$work/stderr" &
  wait_for "the meter to start" 'pid=$(pgrep -f "^$folder/tolvane --no-window" | head -n 1) && [ -n "$pid" ]' || exit 1
  wait_for "the meter to say a bus that stalls after its greeting does not answer" \
    'grep -q "the session bus does not answer" "$work/stderr"' || { cat "$work/stderr"; program_state "$pid"; exit 1; }
  status=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$work/stalling.sock "$folder/tolvane" --status 2>/dev/null)
  [ "$status" = "waiting for ppp9" ] || { echo "--status beside a stalling bus: $status"; exit 1; }
  kill -TERM "$pid"
  wait_gone "$pid" "SIGTERM to end the meter" || { program_state "$pid"; exit 1; }
  pid=
  kill "$stalling"
  rm -f "$work/stalling.sock"
  echo "a bus that greets after $delay s and stalls: gone without, --status from the files"
done

# A bus that goes through the whole handshake and never answers the
# request for the meter's name: nothing waits on it. Once the meter has
# asked, a call starts on the link well within the 25 s a call to the bus
# that waited would hold it, and SIGTERM ends it with the request still
# unanswered.
python3 "$(dirname "$0")/stalling_bus.py" "$work/stalling.sock" 0 name &
stalling=$!
wait_for "the stalling bus to listen" '[ -S "$work/stalling.sock" ]' || exit 1
(unset DISPLAY; export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/stalling.sock; exec unshare -n "$folder/tolvane" --no-window) \
  >"$work/stdout" 2>"$work/stderr" &
wait_for "the meter to start" 'pid=$(pgrep -f "^$folder/tolvane --no-window" | head -n 1) && [ -n "$pid" ]' || exit 1
! grep -q "the session bus does not answer" "$work/stderr" || { echo "a bus that answers the handshake was judged silent"; exit 1; }
wait_for "the meter to ask the bus for its name" '[ -e "$work/stalling.sock.asked" ]' || { cat "$work/stderr"; exit 1; }
rm -f "$pending"
before=$(lines)
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a call to start with the name unanswered" '[ -s "$pending" ]' 15 || { cat "$work/stderr"; program_state "$pid"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the meter with the name unanswered" 15 || { program_state "$pid"; exit 1; }
pid=
[ "$(lines)" -eq $((before + 1)) ] || { echo "SIGTERM did not log the call: $(cat -v "$log")"; exit 1; }
kill "$stalling"
rm -f "$work/stalling.sock" "$work/stalling.sock.asked"
echo "a bus that never answers the request for the name: a call metered and SIGTERM ended it at once"

# With a window.
"$folder/tolvane" >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_for "the window" 'xdotool search --onlyvisible --name "^Tolvane\$" >/dev/null 2>&1' \
  || { cat "$work/stderr"; program_state "$pid"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the program" || { program_state "$pid"; exit 1; }
set +e; wait "$pid"; status=$?; set -e
pid=
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$work/stderr"; exit 1; }
echo "with a window: it came up and SIGTERM ended it"

# No bus named and none in the runtime folder, on a display: --status
# starts no bus of its own (the bus library would autolaunch one that
# outlives it, and Qt warned of types as it went) and says nothing on stderr.
mkdir -m 700 "$work/no-bus"
(unset DBUS_SESSION_BUS_ADDRESS; XDG_RUNTIME_DIR=$work/no-bus exec "$folder/tolvane" --status) >"$work/stdout" 2>"$work/stderr"
autolaunched=$(pgrep -f "^dbus-launch --autolaunch|^/usr/bin/dbus-daemon --syslog-only" || true)
[ -z "$autolaunched" ] || { kill -9 $autolaunched 2>/dev/null; echo "--status started a bus: $autolaunched"; exit 1; }
[ ! -s "$work/stderr" ] || { echo "--status said: $(cat "$work/stderr")"; exit 1; }
grep -qx "not running" "$work/stdout" || { echo "--status printed: $(cat "$work/stdout")"; exit 1; }
echo "no bus: --status started none and said nothing on stderr"

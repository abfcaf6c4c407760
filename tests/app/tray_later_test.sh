#!/usr/bin/env bash
# The status icon and a notification area that comes after the program, as
# at login when Tolvane starts before the panel (on with_xvfb.sh's display,
# with no tray of its own): started minimised and waiting for a connection,
# the icon docks once a tray appears, again when the tray is started anew,
# and again during a call.
# usage: tray_later_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
for tool in trayer xdotool xwininfo ip; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
make_work
pid= tray=
trap '{ [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; } || true; { [ -n "$tray" ] && kill "$tray" 2>/dev/null; } || true
  end_descendants; rm -rf "$work"' EXIT
cp "$program" "$work/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n' > "$work/Tolvane.ini"

start_tray() {
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray=$!
}
stop_tray() {
  kill "$tray"
  wait "$tray" 2>/dev/null || true
  tray=
}
# Whether a window of the program's is embedded in the tray's panel.
docked() {
  local panel
  panel=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "panel": ("panel" "trayer").*/\1/p' | head -n 1)
  [ -n "$panel" ] && xwininfo -tree -id "$panel" 2>/dev/null | grep -q '("tolvane" "Tolvane")'
}

unshare -n "$work/tolvane" --minimized >"$work/stderr" 2>&1 &
pid=$!
wait_for "the program's window" 'xdotool search --class tolvane >/dev/null 2>&1' || { cat "$work/stderr"; exit 1; }
! docked || { echo "docked with no tray"; exit 1; }
start_tray
wait_for "the icon to dock in a tray started after the program" docked || { cat "$work/stderr"; exit 1; }
echo "a tray that came later: the icon docked"

stop_tray
start_tray
wait_for "the icon to dock in the tray started anew" docked || { cat "$work/stderr"; exit 1; }
echo "the tray started anew: the icon docked again"

stop_tray
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
wait_for "a call to start when ppp9 came up" '[ -s "$work/Calls.pending" ]' || { cat "$work/stderr"; exit 1; }
start_tray
wait_for "the icon to dock during the call" docked || { cat "$work/stderr"; exit 1; }
echo "a tray that came during a call: the icon docked"

kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the program" || exit 1
pid=

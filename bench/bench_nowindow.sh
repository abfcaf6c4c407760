#!/usr/bin/env bash
# The meter with no window (tolvane --no-window) as a box with no screen
# runs it: wake-ups (voluntary context switches of all its threads) while it
# waits for the connection, and during a call, per charged minute; and its
# memory beside the windowed meter's (drawn offscreen). In a network
# namespace of its own (root), on a session bus of its own, on a clock
# running twenty times fast (faketime): a minute every three seconds.
#   bench/bench_nowindow.sh [BUILD]      (build/ unless given)
# Takes about three minutes; nothing else should be running meanwhile.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
for tool in faketime ip unshare nsenter dbus-run-session; do
  command -v $tool >/dev/null || { echo "$tool is needed"; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "a network namespace of its own needs root"; exit 1; }
exec dbus-run-session -- bash -s "$build" <<'INNER'
set -euo pipefail
build=$1
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/box" "$work/window"
for f in box window; do
  cp "$build/tolvane" "$work/$f/tolvane"
  printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/$f/PhoneRates.Txt"
  printf '[Connection]\nInterface=ppp9\n' > "$work/$f/Tolvane.ini"
done
switches() { # pid: voluntary context switches of all its threads
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'
}
rate() { # pid seconds minutes: wake-ups over the seconds, and per minute of the meter's clock
  local a b
  a=$(switches "$1"); sleep "$2"; b=$(switches "$1")
  awk -v a="$a" -v b="$b" -v s="$2" -v m="$3" 'BEGIN {printf "%d wake-ups in %d s (%.2f a second, %.2f a charged minute)\n", b - a, s, (b - a) / s, (b - a) / m}'
}
memory() { awk '/^VmHWM/ {print $2 " KiB peak"} /^VmRSS/ {print $2 " KiB now"}' /proc/"$1"/status | tr '\n' ' '; echo; }

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM unshare -n \
  faketime -f '@2026-12-09 10:00:00 x20' "$work/box/tolvane" --no-window 2>/dev/null &
for _ in $(seq 200); do pid=$(pgrep -f "^$work/box/tolvane --no-window" | head -n 1) && [ -n "$pid" ] && break; sleep 0.05; done
pids+=("$pid")
sleep 3
echo "== The meter with no window, waiting for ppp9 (60 s: 20 minutes on its clock)"
rate "$pid" 60 20
nsenter -t "$pid" -n ip link add ppp9 type veth peer name x9
nsenter -t "$pid" -n ip link set ppp9 up
sleep 1
echo "== The same during a call (60 s: 20 charged minutes)"
rate "$pid" 60 20
if command -v strace >/dev/null; then
  # The event loops' own wake-ups, each poll that returns: the context
  # switches above also count the waits for the disk while the running
  # call's record is synced each minute.
  echo "== Event-loop wake-ups during the call (strace, 30 s: 10 charged minutes), by thread"
  timeout 30 strace -f -p "$pid" -e trace=poll,ppoll -o "$work/polls" 2>/dev/null || true
  awk '/poll\(/ && !/unfinished/ || /resumed/ {n[$1]++} END {for (t in n) printf "thread %s: %d (%.1f a charged minute)\n", t, n[t], n[t] / 10}' "$work/polls"
fi
echo "== Memory"
echo -n "no window: "; memory "$pid"
QT_QPA_PLATFORM=offscreen "$work/window/tolvane" 2>/dev/null &
wpid=$!; pids+=("$wpid")
sleep 5
echo -n "window (offscreen): "; memory "$wpid"
INNER

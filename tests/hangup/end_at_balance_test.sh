#!/usr/bin/env bash
# The end at the prepaid balance, as a user meets it: the real program with
# no window, in a network namespace of its own, on a clock set to a
# Wednesday morning and running ten times fast. Two top-ups are recorded
# from the command line (£0.05 to be spent by the end of January, £0.02
# with no expiry); a link named like a modem's (a veth pair: ppp9) comes
# up and starts the call (£0.05 at once, then £0.04 a minute), and when the
# minute's charge uses the balance up, NetworkManager (a stand-in on a
# system bus of the test's own, which ends the link as the real one would)
# is asked to end it. The balance is read during the call from --status
# --json and on D-Bus, and after it from --summary --json; the call is
# logged once, ended at the limit. Skips where no namespace can be made.
# usage: end_at_balance_test.sh PROGRAM STANDIN
set -euo pipefail
program=$1
standin=$2
source "$(dirname "$0")/../app/waiting.sh"
[ -n "$(faketime_library)" ] || { echo "SKIP: libfaketime is not installed"; exit 77; }
for needed in ip dbus-daemon gdbus python3; do
  command -v "$needed" >/dev/null || { echo "SKIP: $needed is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
# Everything from here on, buses included, in a namespace of its own.
if [ -z "${TOLVANE_OWN_NAMESPACE:-}" ]; then
  unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
  trap end_descendants EXIT
  TOLVANE_OWN_NAMESPACE=1 unshare -n bash "$0" "$@"
  exit
fi
make_work
trap 'end_descendants; rm -rf "$work"' EXIT
folder=$work/folder
mkdir "$folder"
cp "$program" "$folder/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' >"$folder/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n[HangUp]\nAtLimit=true\nNoticeBefore=2\n[Prepaid]\nLevels=0.04\n' \
  >"$folder/Tolvane.ini"
# A session bus for the meter and for those who ask it, and a system bus for the stand-in.
# Started by this shell, never a subshell, so that its end ends them too.
start_bus() {
  bus_address=$work/$1.address
  dbus-daemon --session --nofork --print-address=1 >"$bus_address" &
  wait_for "the $1 bus" '[ -s "$bus_address" ]' || exit 1
}
start_bus session
start_bus system
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system.address")
"$standin" "$work/asked" >"$work/standin.out" 2>&1 &
wait_for "the stand-in NetworkManager" 'grep -q ready "$work/standin.out"' || exit 1

fake_clock '@2026-12-09 09:00:00' "$folder/tolvane" --top-up 0.05 --expires 2027-01-31 >/dev/null
fake_clock '@2026-12-09 09:00:00' "$folder/tolvane" --top-up 0.02 >/dev/null
fake_clock_env '@2026-12-09 10:00:00 x10'
env "${fake_env[@]}" "$folder/tolvane" --no-window >"$work/stderr" 2>&1 &
meter=$!
wait_for "the meter on the bus" \
  'gdbus introspect --session -d org.tolvane.Tolvane -o /org/tolvane/Tolvane >/dev/null 2>&1' \
  || { cat "$work/stderr"; exit 1; }
json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }
got=$("$folder/tolvane" --status --json | json '["balance_left"]')
[ "$got" = 0.07 ] || { echo "before the call --status gave a balance of $got, not 0.07"; exit 1; }

ip link add ppp9 type veth peer name x9
ip link set ppp9 up
wait_for "a call to start when ppp9 came up" 'grep -q "a call started" "$work/stderr"' || { cat "$work/stderr"; exit 1; }
# The call's £0.05 is taken from the balance as it starts.
got=$("$folder/tolvane" --status --json | json '["balance_left"]')
[ "$got" = 0.02 ] || { echo "during the call --status gave a balance of $got, not 0.02"; cat "$work/stderr"; exit 1; }
bus=$(gdbus call --session -d org.tolvane.Tolvane -o /org/tolvane/Tolvane \
  -m org.freedesktop.DBus.Properties.Get org.tolvane.Tolvane.Meter1 BalanceLeft)
[ "$bus" = "(<'0.02'>,)" ] || { echo "on D-Bus the balance was $bus"; exit 1; }

# The first minute's £0.04 uses it up: NetworkManager is asked to end the
# link, the link goes, and the call is logged.
wait_for "the call to be logged" '[ -s "$folder/Calls.log" ]' || { cat "$work/stderr"; exit 1; }
printf 'device ppp9\ndeactivate /org/freedesktop/NetworkManager/ActiveConnection/7\n' | cmp - "$work/asked" \
  || { echo "NetworkManager was asked:"; cat "$work/asked"; exit 1; }
! ip link show ppp9 >/dev/null 2>&1 || { echo "ppp9 is still there"; exit 1; }
grep -q 'Ending the connection at the limit: The prepaid balance is used up' "$work/stderr" \
  || { cat "$work/stderr"; exit 1; }
[ "$(wc -l <"$folder/Calls.log")" -eq 1 ] || { echo "the call was logged more than once"; exit 1; }
LC_ALL=C grep -Eq '^"09/12/2026      -      10:00:[0-9]{2}      -      .0\.09"' "$folder/Calls.log" \
  || { echo "the log holds:"; cat "$folder/Calls.log"; exit 1; }
grep -q 'started_by=connection ended_by=limit interface=ppp9' "$folder/Calls.details" \
  || { echo "the record:"; cat "$folder/Calls.details"; exit 1; }
kill "$meter"
wait_gone "$meter" "the meter to end" || exit 1
prepaid=$("$folder/tolvane" --summary --json | json '["prepaid"]')
case $prepaid in
*"'left': '0'"*"'spent_past_it': '0.02'"*) ;;
*) echo "--summary --json gave $prepaid"; exit 1 ;;
esac
echo "ended at the balance through NetworkManager, logged once"

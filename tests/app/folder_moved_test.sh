#!/usr/bin/env bash
# The folder under a running meter (tolvane --no-window, in a network
# namespace of its own, on a bus of its own: run under with_session_bus.sh):
# - renamed during a call: the call is logged whole in the folder under its
#   new name;
# - moved aside and a new folder made under its name, with the program,
#   rates and settings copied in and Tolvane started there: the first meter
#   says so at once, and a call on the link is logged once in each folder,
#   never twice in one;
# - removed and restored from a copy: the same.
# usage: folder_moved_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
command -v ip >/dev/null || { echo "SKIP: ip (iproute2) is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: a network namespace of the test's own needs root"; exit 77; }
unshare -n true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
make_work
first= second=
trap '{ [ -n "$first" ] && kill -9 "$first" 2>/dev/null; [ -n "$second" ] && kill -9 "$second" 2>/dev/null; } || true; end_descendants; rm -rf "$work"' EXIT
folder=$work/box
make_folder() {
  mkdir "$1"
  cp "$program" "$1/tolvane"
  printf '0.04\r\n0.015\r\n0.01\r\n' > "$1/PhoneRates.Txt"
  printf '[Connection]\nInterface=ppp9\n' > "$1/Tolvane.ini"
}
lines() { [ -f "$1/Calls.log" ] && wc -l < "$1/Calls.log" || echo 0; }
in_namespace() { nsenter -t "$first" -n "$@"; }
# The first meter, in a namespace of its own.
start_first() {
  unshare -n "$folder/tolvane" --no-window >/dev/null 2>"$work/first.err" &
  first=$!
  wait_for "the first meter on the bus" '"$folder/tolvane" --status 2>/dev/null | grep -qx "waiting for ppp9"' \
    || { cat "$work/first.err"; exit 1; }
}
end_meter() {
  kill -TERM "$1"
  wait_gone "$1" "a meter to end after SIGTERM" || exit 1
}
# A call on the link both meters watch: up, then down once a call runs.
one_call() {
  in_namespace ip link add ppp9 type veth peer name x9
  in_namespace ip link set ppp9 up
  local in=$1
  wait_for "a call in $in" '[ -s "$in/Calls.pending" ]' || { cat "$work/first.err" "$work/second.err" 2>/dev/null; exit 1; }
  in_namespace ip link del ppp9
}

# Renamed during a call: logged whole under its new name.
make_folder "$folder"
start_first
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "a call to start" '[ -s "$folder/Calls.pending" ]' || { cat "$work/first.err"; exit 1; }
mv "$folder" "$work/renamed"
in_namespace ip link del ppp9
wait_for "the call in the log of the folder renamed" '[ "$(lines "$work/renamed")" -eq 1 ]' \
  || { cat "$work/first.err"; ls -la "$work" "$work/renamed"; exit 1; }
[ ! -e "$work/renamed/Calls.pending" ] || { echo "Calls.pending was left behind"; exit 1; }
[ ! -e "$folder" ] || { echo "the meter wrote into a folder of the old name: $(ls -la "$folder")"; exit 1; }
wait_for "the meter to say its folder was moved" 'grep -q "was moved, removed or replaced" "$work/first.err"' \
  || { cat "$work/first.err"; exit 1; }
end_meter "$first"
first=
echo "renamed during a call: the call logged whole under the new name, and the move said"

for how in "moved aside" "removed and restored"; do
  rm -rf "$folder" "$work/aside" "$work/copy"
  make_folder "$folder"
  start_first
  if [ "$how" = "moved aside" ]; then
    mv "$folder" "$work/aside"
    make_folder "$folder"
  else
    cp -a "$folder" "$work/copy"
    # The meter makes its lock again where it finds it gone, so a removal
    # can meet a lock made while it ran ("Directory not empty"): removed
    # again, as one would by hand.
    wait_for "the folder to be removed" 'rm -rf "$folder" 2>/dev/null; [ ! -e "$folder" ]' || exit 1
    cp -a "$work/copy" "$folder"
  fi
  # Said at once, before anything else happens.
  wait_for "the first meter to say its folder was $how" 'grep -q "was moved, removed or replaced" "$work/first.err"' \
    || { cat "$work/first.err"; exit 1; }
  # The second meter, watching the same link.
  nsenter -t "$first" -n "$folder/tolvane" --no-window >/dev/null 2>"$work/second.err" &
  second=$!
  wait_for "the second meter to take its folder" '[ -e "$folder/.tolvane.lock" ]' || { cat "$work/second.err"; exit 1; }
  one_call "$folder"
  wait_for "the call in the new folder's log" '[ "$(lines "$folder")" -ge 1 ]' || { cat "$work/second.err"; exit 1; }
  end_meter "$second"
  second=
  end_meter "$first"
  first=
  [ "$(lines "$folder")" -eq 1 ] || { echo "$how: the new folder's log holds $(lines "$folder") lines"; cat "$folder/Calls.log"; exit 1; }
  if [ "$how" = "moved aside" ]; then
    [ "$(lines "$work/aside")" -eq 1 ] || { echo "the folder moved aside holds $(lines "$work/aside") lines"; exit 1; }
  fi
  echo "$how under a running meter: said at once, and the call once in the new folder's log"
done

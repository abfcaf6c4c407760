#!/usr/bin/env bash
# Nothing waits inside the meter, tried on the real program on an X server
# (with_xvfb.sh): a signal to end while each message of the start waits for
# its click; in a network namespace of its own, the link going up and down
# hundreds of times on a full disk, bursts of a thousand changes faster
# than they can be read, and a folder left where QSettings would have put
# its lock. Each ends with no crash, no hang, every call in the log once
# and the meter in step with the link.
# usage: nothing_waits_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
make_work
pid=
disk=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$disk" ] && umount -l "$disk" 2>/dev/null
  end_descendants
  rm -rf "$work"
}
trap cleanup EXIT
rates=$'0.04\r\n0.015\r\n0.01\r\n'
record=$'"08/12/2026      -      21:00:00      -      \xa30.13"\r'

window_named() { # waits for a window with this exact title
  local title=$1 pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$?+(){}|]/\\&/g')
  wait_for "a window \"$title\"" 'xdotool search --onlyvisible --name "^$pattern\$" >/dev/null 2>&1' || {
    echo "the program said: $(cat "$work/stderr" 2>/dev/null)"
    echo "the windows: $(xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -n 20)"
    program_state "$pid"
    exit 1
  }
}
ended() { # WHAT STATUS: the program ended, with that status
  wait_gone "$pid" "$1 to end the program" || exit 1
  set +e; wait "$pid"; local status=$?; set -e
  pid=
  [ "$status" -eq "$2" ] || { echo "$1: exit status $status, not $2"; cat "$work/stderr"; exit 1; }
}
lines() { [ -f "$1/Calls.log" ] && wc -l < "$1/Calls.log" || echo 0; }

# A signal while the start's message about a recovered call waits: the
# program ends at once, the call in the log, the message on stderr.
mkdir "$work/recovered"
cp "$program" "$work/recovered/tolvane"
printf '%s' "$rates" > "$work/recovered/PhoneRates.Txt"
printf '%s\n' "$record" > "$work/recovered/Calls.pending"
"$work/recovered/tolvane" >"$work/stderr" 2>&1 &
pid=$!
window_named Tolvane
kill -TERM "$pid"
ended "SIGTERM during the message about a recovered call" 0
[ "$(lines "$work/recovered")" -eq 1 ] || { echo "the recovered call: $(cat -v "$work/recovered/Calls.log")"; exit 1; }
grep -q "the last time it ran" "$work/stderr" || { echo "stderr: $(cat "$work/stderr")"; exit 1; }
echo "SIGTERM while the start's message waits: ended at once, the call logged, the message on stderr"

# A signal while the question about the rates file waits.
mkdir "$work/norates"
cp "$program" "$work/norates/tolvane"
"$work/norates/tolvane" >"$work/stderr" 2>&1 &
pid=$!
window_named "File not found, create a new one?"
kill -TERM "$pid"
ended "SIGTERM during the question about the rates file" 0
grep -q "cannont be found" "$work/stderr" || { echo "stderr: $(cat "$work/stderr")"; exit 1; }
echo "SIGTERM while the start's question waits: ended at once, the question on stderr"

# What follows needs a network namespace of the test's own.
if ! command -v ip >/dev/null || [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
  echo "SKIP (the rest): a network namespace of the test's own needs root and ip"
  exit 0
fi
in_namespace() { nsenter -t "$pid" -n "$@"; }
start_in_namespace() { # FOLDER
  local started=$1/tolvane
  unshare -n "$started" >"$work/stderr" 2>&1 &
  wait_for "the program to start" 'pid=$(pgrep -f "^$started" | head -n 1) && [ -n "$pid" ]' || exit 1
  window_named Tolvane
}
prepare() { # FOLDER: a program folder watching ppp9
  mkdir -p "$1"
  cp "$program" "$1/tolvane"
  printf '%s' "$rates" > "$1/PhoneRates.Txt"
  printf '[Connection]\nInterface=ppp9\n' > "$1/Tolvane.ini"
}
# caught_up STATE: the program has read every change of the link (the
# kernel holds none for it on its netlink socket) and STATE, what the test
# sees of the program, has not changed for 3 s: a busy machine may leave a
# sanitizer build well behind the changes made.
queued_for_program() { in_namespace awk 'NR > 1 && $2 == 0 && $3 != 0 { sum += $5 } END { print sum + 0 }' /proc/net/netlink; }
caught_up() {
  local now
  now="$(queued_for_program) $1"
  if [ "$now" != "${seen:-}" ]; then seen=$now; since=$SECONDS; fi
  [ "${now%% *}" -eq 0 ] && [ $((SECONDS - since)) -ge 3 ]
}
flaps() { # COUNT LAST: ip commands taking ppp9 up and down COUNT times, ending LAST (up or down)
  for _ in $(seq "$1"); do echo "link set ppp9 up"; echo "link set ppp9 down"; done
  [ "$2" = up ] && echo "link set ppp9 up"
  return 0
}

# The link going up and down 400 times, 20 ms apart, on a full disk: no
# crash, one box of each kind; once space is freed, the next call's Stop
# logs every call owed, each once.
mkdir "$work/full"
if mount -t tmpfs -o size=$(( $(stat -c %s "$program") / 1024 + 512 ))k tmpfs "$work/full" 2>/dev/null; then
  disk=$work/full
  prepare "$disk"
  start_in_namespace "$disk"
  in_namespace ip link add ppp9 type veth peer name x9
  dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
  for _ in $(seq 400); do
    in_namespace ip link set ppp9 up
    sleep 0.02
    in_namespace ip link set ppp9 down
  done
  # Each call started or stopped on the full disk is told on stderr: once
  # that is still and nothing is queued, the program has taken the whole
  # storm, and the calls it owes are as many as it said last.
  storm_over=$SECONDS seen= since=$SECONDS
  wait_for "the program to take the whole storm" 'caught_up "$(stat -c %s "$work/stderr")"' \
    || { echo "still queued for the program: $(queued_for_program) bytes"; tail -n 5 "$work/stderr"; exit 1; }
  kill -0 "$pid" 2>/dev/null || { echo "the program died in the storm"; cat "$work/stderr"; exit 1; }
  boxes=$(xdotool search --onlyvisible --name "^Tolvane\$" 2>/dev/null | wc -l)
  [ "$boxes" -le 3 ] || { echo "$boxes windows named Tolvane: the boxes stacked up"; exit 1; }
  owed=$(grep -o "This call and [0-9]* before it" "$work/stderr" | tail -n 1 | grep -o "[0-9]*" || echo 0)
  owed=$((owed + 1))
  rm -f "$disk/filler"
  in_namespace ip link set ppp9 up
  wait_for "the call after the storm" '[ -s "$disk/Calls.pending" ]' || exit 1
  in_namespace ip link set ppp9 down
  wait_for "every call owed in the log" '[ "$(lines "$disk")" -eq $((owed + 1)) ]' \
    || { echo "the log has $(lines "$disk") lines, $((owed + 1)) owed"; tail -n 5 "$work/stderr"; exit 1; }
  wait_for "Calls.pending to go" '[ ! -e "$disk/Calls.pending" ]' || exit 1
  kill -TERM "$pid"
  ended "SIGTERM after the storm" 0
  [ "$(lines "$disk")" -eq $((owed + 1)) ] || {
    echo "logged again at the end: the log has $(lines "$disk") lines, $((owed + 1)) owed"
    tail -n 20 "$disk/Calls.log"; tail -n 20 "$work/stderr"; exit 1
  }
  echo "a full-disk storm of 400, taken by the program $((since - storm_over)) s after its last change:" \
    "no crash, no stack of boxes, $((owed + 1)) calls each logged once"
  umount -l "$disk"
  disk=
else
  echo "(the full-disk storm not tried: no tmpfs can be mounted here)"
fi

# Bursts of a thousand changes, faster than the program reads them: it
# ends in step with the link, a call running exactly while it is up.
for last in down up; do
  folder=$work/burst-$last
  prepare "$folder"
  start_in_namespace "$folder"
  in_namespace ip link add ppp9 type veth peer name x9
  flaps 1000 "$last" > "$work/batch"
  in_namespace ip -batch "$work/batch"
  # The program reads the burst as fast as it can; it has caught up once
  # nothing is queued for it and the log has not changed for a few seconds.
  # By then a call runs exactly while the link is up.
  settled() { # a call running as the link is, nothing queued and the log still for 3 s
    local state
    state=$([ -e "$folder/Calls.pending" ] && echo running || echo idle)
    caught_up "$(lines "$folder") $state" && [ "$state" = "$([ "$last" = up ] && echo running || echo idle)" ]
  }
  seen= since=$SECONDS
  wait_for "the meter in step with the link, $last, and the log still" settled \
    || { echo "the log: $(lines "$folder") lines; Calls.pending: $(ls "$folder")"; exit 1; }
  kill -TERM "$pid"
  ended "SIGTERM after a burst ending $last" 0
  [ ! -e "$folder/Calls.pending" ] || { echo "a call was left unlogged"; exit 1; }
  if [ "$last" = up ]; then
    grep -q "the running call was added to the log" "$work/stderr" || { echo "no call running at the end"; exit 1; }
  else
    ! grep -q "the running call was added to the log" "$work/stderr" || { echo "a call was running at the end"; exit 1; }
  fi
  echo "a burst of 1000 ending $last: in step with the link, $(lines "$folder") calls logged"
done

# A folder left where QSettings would have put its lock: a call driven by
# the connection, past the limit so that its notices are counted in
# Tolvane.ini, starts, stops and ends as usual.
folder=$work/leftover-lock
prepare "$folder"
printf '[General]\nMonthlyLimit=0.01\n[Connection]\nInterface=ppp9\n' > "$folder/Tolvane.ini"
mkdir "$folder/Tolvane.ini.lock"
start_in_namespace "$folder"
in_namespace ip link add ppp9 type veth peer name x9
in_namespace ip link set ppp9 up
wait_for "the call to start" '[ -s "$folder/Calls.pending" ]' || exit 1
wait_for "the limit's notices counted in Tolvane.ini" 'grep -q "Sent=2" "$folder/Tolvane.ini"' || exit 1
in_namespace ip link set ppp9 down
wait_for "the call in the log" '[ "$(lines "$folder")" -eq 1 ]' || exit 1
kill -TERM "$pid"
ended "SIGTERM with a leftover lock folder" 0
[ -d "$folder/Tolvane.ini.lock" ] || { echo "the leftover folder was touched"; exit 1; }
echo "a leftover Tolvane.ini.lock folder: the call started, stopped and was logged; nothing waited"

#!/usr/bin/env bash
# The real program, driven by keys on an X server (with_xvfb.sh): a call
# started and then ended by each way out a user or the system has. Each
# leaves the call in the log once, with its cost; after SIGKILL the next
# start adds it and says so, and a start after that adds nothing.
# usage: ways_out_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
make_work
pid=
trap '{ [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; } || true; end_descendants; rm -rf "$work"' EXIT
mkdir "$work/folder"
cp "$program" "$work/folder/tolvane"
log=$work/folder/Calls.log
# One rate at every hour, so that the cost does not depend on when this runs.
printf '0.95\r\n0.95\r\n0.95\r\n' > "$work/folder/PhoneRates.Txt"

window_named() { # waits for a window with this exact title; prints its id
  local id="" title=$1
  wait_for "a window \"$title\"" 'id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$id" ]' \
    || exit 1
  echo "$id"
}
start_call() { # starts the program and a call in it
  "$work/folder/tolvane" >"$work/stderr" 2>&1 &
  pid=$!
  main=$(window_named Tolvane)
  xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
  wait_for "the call to start after Alt+S (Calls.pending)" '[ -s "$work/folder/Calls.pending" ]' \
    || { cat "$work/stderr"; exit 1; }
}
lines() { [ -f "$log" ] && wc -l < "$log" || echo 0; }
ended_once() { # WHAT: the program ended, with status 0, and the call is in the log once more
  wait_gone "$pid" "$1 to end the program" || exit 1
  set +e; wait "$pid"; status=$?; set -e
  pid=
  [ "$status" -eq 0 ] || { echo "$1: exit status $status"; cat "$work/stderr"; exit 1; }
  expected=$((expected + 1))
  [ "$(lines)" -eq "$expected" ] || { echo "after $1 the log has $(lines) lines, not $expected"; cat "$log"; exit 1; }
}

expected=0
for way in alt+F4 exit TERM INT HUP; do
  start_call
  case $way in
    alt+F4) xdotool key --clearmodifiers alt+F4 ;;
    exit) xdotool key --clearmodifiers alt+x ;;
    *) kill -"$way" "$pid" ;;
  esac
  ended_once "$way"
  tail -n 1 "$log" | grep -q $'\xa3''0\.05"' || { echo "$way logged: $(tail -n 1 "$log")"; exit 1; }
  [ ! -e "$work/folder/Calls.pending" ] || { echo "$way left Calls.pending behind"; exit 1; }
  case $way in
    TERM | INT | HUP)
      grep -q "the running call was added to the log" "$work/stderr" \
        || { echo "$way: nothing said on stderr: $(cat "$work/stderr")"; exit 1; } ;;
  esac
  echo "$way: the call is in the log"
done

# SIGKILL: nothing runs, so the record kept beside the log stands for the call.
start_call
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ -s "$work/folder/Calls.pending" ] || { echo "no record of the running call was kept"; exit 1; }
[ "$(lines)" -eq "$expected" ] || { echo "the log changed before the next start"; exit 1; }
# The next start adds it (the stale lock of the killed meter does not stop
# it) and says so in a message box, which Enter closes.
began=$(date +%s%N)
"$work/folder/tolvane" >/dev/null 2>&1 &
pid=$!
told=$(window_named Tolvane)
waited=$(( ($(date +%s%N) - began) / 1000000 ))
expected=$((expected + 1))
[ "$(lines)" -eq "$expected" ] || { echo "the call cut off by SIGKILL is not in the log"; cat "$log"; exit 1; }
xdotool windowactivate --sync "$told" key --clearmodifiers Return
wait_for "the message to close" '! xdotool search --onlyvisible --name "^Tolvane\$" 2>/dev/null | grep -qx "$told"' || exit 1
main=$(window_named Tolvane)
xdotool windowactivate --sync "$main" key --clearmodifiers alt+x
wait_gone "$pid" "Alt+X to end the program" || exit 1
pid=
[ ! -e "$work/folder/Calls.pending" ] || { echo "the record stayed after it was logged"; exit 1; }
echo "SIGKILL: the call is in the log at the next start (window after ${waited} ms)"
# A third start adds nothing.
"$work/folder/tolvane" >/dev/null 2>&1 &
pid=$!
window_named Tolvane >/dev/null
[ "$(lines)" -eq "$expected" ] || { echo "the call was logged twice"; cat "$log"; exit 1; }
kill -TERM "$pid"
wait_gone "$pid" "SIGTERM to end the program" || exit 1
pid=
echo "and once only"

# A storm of signals during a call: the program ends once, with status 0,
# and the call is in the log once.
for run in 1 2 3; do
  start_call
  set +e
  for i in $(seq 20000); do
    case $((i % 3)) in 0) kill -TERM "$pid" ;; 1) kill -INT "$pid" ;; 2) kill -HUP "$pid" ;; esac 2>/dev/null || break
  done
  set -e
  ended_once "a storm of signals"
done
echo "a storm of signals, three times: ended once each, status 0, each call logged once"

#!/usr/bin/env bash
# One meter per program folder: a second start in the same folder hands over
# to the first and ends; a copy in another folder runs beside it.
# usage: single_instance_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/waiting.sh"
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; end_descendants; rm -rf "$work"' EXIT
for folder in one two; do
  mkdir "$work/$folder"
  cp "$program" "$work/$folder/tolvane"
  printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/$folder/PhoneRates.Txt"
done
"$work/one/tolvane" >/dev/null 2>"$work/stderr" &
pids+=($!)
sockets() { compgen -G "$XDG_RUNTIME_DIR/tolvane-*.socket" | wc -l; }
wait_for "the first meter to listen" '[ "$(sockets)" -eq 1 ]' || exit 1
# A second start in the same folder ends at once, with status 0, and the
# first meter runs on.
second_start_ends() { # WHEN
  local status
  set +e
  timeout "$wait_limit" "$work/one/tolvane" >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" -eq 0 ] || { echo "a second start $1 ended with status $status"; exit 1; }
  kill -0 "${pids[0]}" || { echo "the first meter is gone"; exit 1; }
}
second_start_ends "in the same folder"
# Its lock file removed, or another file put in its place, while it runs:
# it makes a new one and says so; a second start still ends.
lock=$work/one/.tolvane.lock
inode() { stat -c %i "$lock" 2>/dev/null || echo none; }
for how in removed replaced removed; do
  before=$(inode)
  times=$((${times:-0} + 1))
  if [ $how = removed ]; then rm "$lock"; else echo other > "$work/other" && mv "$work/other" "$lock"; fi
  wait_for "the meter to make its lock file again ($how)" \
    '[ "$(grep -c "was removed or replaced while Tolvane ran" "$work/stderr")" -ge "$times" ]' \
    || { cat "$work/stderr"; exit 1; }
  [ "$(inode)" != "$before" ] && [ "$(stat -c %a "$lock")" = 600 ] && [ ! -s "$lock" ] \
    || { echo "after the lock file was $how: $(ls -li "$work/one")"; exit 1; }
  second_start_ends "after the lock file was $how"
done
# Another folder's copy keeps running beside the first.
"$work/two/tolvane" >/dev/null 2>&1 &
pids+=($!)
wait_for "the copy in another folder to listen" '[ "$(sockets)" -eq 2 ]' || exit 1
kill -0 "${pids[1]}" 2>/dev/null || { echo "the copy in another folder did not keep running"; exit 1; }
kill -0 "${pids[0]}" || { echo "the first meter is gone"; exit 1; }
echo "one meter per folder; two folders side by side"

# A meter with no window (as the service runs it): a start with a window in
# its folder says what runs and what to do, on stderr and in a box, and
# ends; the meter runs on. (Offscreen the box cannot be answered, so the
# start is ended once it has said so.)
mkdir "$work/three"
cp "$program" "$work/three/tolvane"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$work/three/PhoneRates.Txt"
printf '[Connection]\nInterface=ppp9\n' > "$work/three/Tolvane.ini"
"$work/three/tolvane" --no-window >/dev/null 2>"$work/no-window" &
pids+=($!)
wait_for "the meter with no window to listen" '[ "$(sockets)" -eq 3 ]' || { cat "$work/no-window"; exit 1; }
"$work/three/tolvane" >/dev/null 2>"$work/window-start" &
window_start=$!
pids+=($window_start)
wait_for "the window's start to say a meter with no window runs" 'grep -q "with no window" "$work/window-start"' \
  || { echo "it said: $(cat "$work/window-start")"; exit 1; }
grep -qx "  tolvane --status" "$work/window-start" && grep -qx "  systemctl --user stop tolvane" "$work/window-start" \
  || { echo "it said: $(cat "$work/window-start")"; exit 1; }
kill -0 "${pids[2]}" || { echo "the meter with no window is gone"; exit 1; }
[ "$(sockets)" -eq 3 ] || { echo "the window's start listens as a second meter"; exit 1; }
kill "$window_start"
echo "a start with a window beside a meter with none: says so and ends"

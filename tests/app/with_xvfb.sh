#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), with a window manager and,
# with --tray, a notification area; exits 77 (skipped) where there is none.
# usage: with_xvfb.sh [--tray] COMMAND...
set -euo pipefail
source "$(dirname "$0")/waiting.sh"
tray=no
if [ "${1:-}" = "--tray" ]; then tray=yes; shift; fi
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
if [ $tray = yes ] && ! command -v trayer >/dev/null; then echo "SKIP: no tray (trayer) is installed"; exit 77; fi
pids=()
logs=$(mktemp -d)
trap 'kill "${pids[@]}" 2>/dev/null || true; end_descendants; rm -rf "$logs"' EXIT

# what became of the display's own programs, for a wait that ran out
display_state() {
  local pid
  for pid in "${pids[@]}"; do
    if [ -r "/proc/$pid/status" ]; then
      echo "$(cat "/proc/$pid/comm") ($pid): $(grep '^State' "/proc/$pid/status")"
    else
      echo "process $pid has ended"
    fi
  done
  tail -n 5 "$logs"/* 2>/dev/null || true
}

# Xvfb, the window manager and the tray. Under heavy load a display server
# or its window manager has been seen to end or stall as it starts; the
# whole display is then started again, twice at the most, and what became
# of it said.
start_display() {
  pids=()
  unset TOLVANE_TEST_WM_PID
  rm -f "$logs"/*
  # A display number of its own, far from those servers pick for
  # themselves (-displayfd counts up from 0): servers started at the same
  # moment by tests side by side were seen to take each other's socket file
  # as they tried the same number, so that one's clients could not reach
  # it. A number already taken makes Xvfb end at once (its lock file).
  # It writes the number once it takes clients (its socket file is there
  # before that).
  local display=$((100 + (RANDOM * 32768 + RANDOM) % 20000))
  Xvfb ":$display" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" >"$logs/Xvfb" 2>&1 &
  local server=$!
  pids+=($server)
  wait_for "Xvfb to take display :$display" \
    '[ -s "$logs/display" ] || ! kill -0 '"$server"' 2>/dev/null' || return 1
  kill -0 "$server" 2>/dev/null || { echo "Xvfb: display :$display is taken"; return 1; }
  export DISPLAY=":$display"
  export QT_QPA_PLATFORM=xcb
  # The window manager, where there is one, is up once it names itself on the root window.
  if command -v openbox >/dev/null; then
    openbox >"$logs/openbox" 2>&1 &
    local manager=$!
    pids+=($manager)
    export TOLVANE_TEST_WM_PID=$manager
    if command -v xprop >/dev/null; then
      wait_for "openbox to manage the screen" \
        'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || ! kill -0 '"$manager"' 2>/dev/null' \
        || return 1
      kill -0 "$manager" 2>/dev/null || return 1
    fi
    # Named on the root window, it may still be starting: a window made then
    # was seen to stay unmapped, its map request never answered (the window
    # left a plain child of the root, in no frame). A window of the test's
    # own, seen on screen, shows that it maps windows; one that openbox lost
    # is closed and another shown, every few seconds.
    if command -v xmessage >/dev/null && command -v xdotool >/dev/null; then
      local probe= shown_at=0
      probe_mapped() {
        if xdotool search --onlyvisible --name "^tolvane-test-probe\$" >/dev/null 2>&1; then
          return 0
        fi
        if [ -z "$probe" ] || [ $((SECONDS - shown_at)) -ge 5 ]; then
          [ -n "$probe" ] && kill "$probe" 2>/dev/null
          xmessage -name tolvane-test-probe -title tolvane-test-probe probe >>"$logs/probe" 2>&1 &
          probe=$!
          shown_at=$SECONDS
        fi
        return 1
      }
      wait_for "openbox to map a window" probe_mapped \
        || { xwininfo -root -tree 2>&1 | grep -i -B1 -A1 "probe" >"$logs/windows"; kill $probe 2>/dev/null; return 1; }
      kill $probe 2>/dev/null
      wait $probe 2>/dev/null || true
    fi
  fi
  # The notification area is up once it owns the system tray selection.
  if [ $tray = yes ]; then
    trayer --edge top --align right --widthtype request --height 24 >"$logs/trayer" 2>&1 &
    pids+=($!)
    if command -v xdotool >/dev/null; then
      wait_for "trayer to take the system tray" 'xdotool search --class trayer >/dev/null 2>&1' || return 1
    fi
  fi
}
for attempt in 1 2 3; do
  start_display && break
  display_state
  kill "${pids[@]}" 2>/dev/null || true
  [ $attempt -lt 3 ] || exit 1
  echo "(the display did not come up; started again)"
done
"$@"

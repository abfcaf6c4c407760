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
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$logs"' EXIT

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
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/display" >"$logs/Xvfb" 2>&1 &
  pids+=($!)
  wait_for "Xvfb to start" '[ -s "$logs/display" ]' || return 1
  export DISPLAY=":$(cat "$logs/display")"
  export QT_QPA_PLATFORM=xcb
  # The window manager, where there is one, is up once it names itself on the root window.
  if command -v openbox >/dev/null; then
    openbox >"$logs/openbox" 2>&1 &
    pids+=($!)
    export TOLVANE_TEST_WM_PID=$!
    if command -v xprop >/dev/null; then
      wait_for "openbox to manage the screen" 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || return 1
    fi
    # Named on the root window, it may still be starting: a window the
    # program made then was seen to stay unmapped, its map request never
    # answered. A window of the test's own, shown and seen on screen, shows
    # that it maps windows.
    if command -v xmessage >/dev/null && command -v xdotool >/dev/null; then
      xmessage -name tolvane-test-probe -title tolvane-test-probe probe >"$logs/probe" 2>&1 &
      local probe=$!
      wait_for "openbox to map a window" 'xdotool search --onlyvisible --name "^tolvane-test-probe\$" >/dev/null 2>&1' \
        || { kill $probe 2>/dev/null; return 1; }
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

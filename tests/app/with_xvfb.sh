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
displayfd=$(mktemp)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -f "$displayfd"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
pids+=($!)
wait_for "Xvfb to start" '[ -s "$displayfd" ]' || exit 1
export DISPLAY=":$(cat "$displayfd")"
export QT_QPA_PLATFORM=xcb
# The window manager, where there is one, is up once it names itself on the root window.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  if command -v xprop >/dev/null; then
    wait_for "openbox to manage the screen" 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || exit 1
  fi
fi
# The notification area is up once it owns the system tray selection.
if [ $tray = yes ]; then
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  pids+=($!)
  if command -v xdotool >/dev/null; then
    wait_for "trayer to take the system tray" 'xdotool search --class trayer >/dev/null 2>&1' || exit 1
  fi
fi
"$@"

#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), with a window manager and,
# with --tray, a notification area; exits 77 (skipped) where there is none.
# usage: with_xvfb.sh [--tray] COMMAND...
set -euo pipefail
tray=no
if [ "${1:-}" = "--tray" ]; then tray=yes; shift; fi
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
if [ $tray = yes ] && ! command -v trayer >/dev/null; then echo "SKIP: no tray (trayer) is installed"; exit 77; fi
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"${TMPDIR:-/tmp}/xvfb.$$" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "${TMPDIR:-/tmp}/xvfb.$$" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "${TMPDIR:-/tmp}/xvfb.$$")"
rm -f "${TMPDIR:-/tmp}/xvfb.$$"
export QT_QPA_PLATFORM=xcb
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & pids+=($!); fi
if [ $tray = yes ]; then
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  pids+=($!)
fi
sleep 0.5
"$@"

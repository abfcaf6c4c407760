#!/usr/bin/env bash
# Runs a command as a Wayland client of a compositor of its own (Weston's
# headless backend); exits 77 (skipped) where Weston or Qt's Wayland
# platform is not installed.
# usage: with_weston.sh COMMAND...
set -euo pipefail
source "$(dirname "$0")/waiting.sh"
command -v weston >/dev/null || { echo "SKIP: Weston is not installed"; exit 77; }
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket=wayland-tolvane --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null || true; end_descendants; rm -rf "$runtime"' EXIT
wait_for "Weston to open its socket" '[ -S "$runtime/wayland-tolvane" ]' || { cat "$runtime/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-tolvane QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"

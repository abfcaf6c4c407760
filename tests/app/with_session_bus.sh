#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus of its own; exits 77
# (skipped) where dbus-run-session is not installed.
# usage: with_session_bus.sh COMMAND...
set -euo pipefail
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session (dbus) is not installed"; exit 77; }
source "$(dirname "$0")/waiting.sh"
# Not exec'd: stopped with TERM, the wrapper ends the bus and the command.
trap end_descendants EXIT
dbus-run-session -- "$@"

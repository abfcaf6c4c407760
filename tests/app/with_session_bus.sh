#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus of its own; exits 77
# (skipped) where dbus-run-session is not installed.
# usage: with_session_bus.sh COMMAND...
set -euo pipefail
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session (dbus) is not installed"; exit 77; }
exec dbus-run-session -- "$@"

#!/usr/bin/env bash
# The command line needs no display: --help and --version print and exit 0,
# an unknown option or argument says so and exits non-zero, and none of them
# reaches a meter running from the same folder.
# usage: command_line_test.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

out=$(run --version)
[ "$out" = "tolvane 1.0.0" ] || { echo "--version printed: $out"; exit 1; }
out=$(run --help)
for wanted in "Usage:" "--help" "--version"; do
  grep -q -- "$wanted" <<<"$out" || { echo "--help does not mention $wanted:"; echo "$out"; exit 1; }
done
for wrong in --bogus -x stray; do
  set +e
  err=$(run "$wrong" 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -ne 0 ] || { echo "$wrong exited 0"; exit 1; }
  grep -q "^tolvane: " <<<"$err" || { echo "$wrong said: $err"; exit 1; }
done
# Nothing of the single-meter lock or socket was made: no meter was asked.
[ -z "$(ls -A "$work")" ] || { echo "the command line reached for a meter: $(ls "$work")"; exit 1; }
echo "--help, --version and wrong options work without a display"

#!/usr/bin/env bash
# Builds Tolvane (with what installing it needs) and starts it; the terminal is held until the program ends.
# Its rates file and call log live beside the executable (build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
exec "$root/build/tolvane" "$@"

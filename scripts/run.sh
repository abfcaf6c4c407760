#!/usr/bin/env bash
# Builds Tolvane and starts it. Its rates file and call log live beside the executable (build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
exec "$root/build/tolvane"

#!/usr/bin/env bash
# Builds Tolvane (with what installing it needs) and starts it; the terminal is held until the program ends.
# Its rates file and call log live beside the executable (build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
echo "Tolvane keeps its rates and log beside it, in $root/build/ (Help > About names the folder);"
echo "the README's \"Where Tolvane keeps its files\" says how to carry them to an installed Tolvane."
exec "$root/build/tolvane" "$@"

#!/usr/bin/env bash
# Installs what is missing, then configures build/ and builds in it.
#   scripts/build.sh              the program, and what installing it needs
#                                 (its icons, its manual page)
#   scripts/build.sh --all        the program, its tests and benchmarks,
#                                 warnings as errors
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ "${1:-}" = "--all" ]; then
  scripts/install-deps.sh --tests
  cmake --preset dev >/dev/null
  cmake --build build --parallel "$(nproc)"
else
  scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build build --parallel "$(nproc)" --target tolvane icons docs
fi

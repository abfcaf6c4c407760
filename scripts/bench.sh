#!/usr/bin/env bash
# Builds Tolvane and prints its benchmark figures for this machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
bench="$root/build/bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
echo "Costs Log: Options > Display Log until the window is shown and painted"
for n in 1000 100000 1000000; do
  for run in 1 2 3; do "$bench/bench_costslog" "$n"; done
done
echo "For comparison, the same text in a QPlainTextEdit:"
for n in 1000 100000 1000000; do "$bench/bench_costslog" "$n" plain; done

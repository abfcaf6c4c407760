#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS seconds (default 10).
# New inputs go to build-fuzz/corpus/; the seeds in tests/fuzz/corpus/ are only read.
#   scripts/fuzz.sh            a short run of each target, as the tests do
#   scripts/fuzz.sh 600        ten minutes each
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
"$root/scripts/install-deps.sh" --fuzz
(cd "$root" && cmake --preset fuzz >/dev/null)
cmake --build "$root/build-fuzz" --parallel "$(nproc)"
for target in money ratesfile calllog tariff; do
  corpus="$root/build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz_$target for ${seconds}s"
  # libFuzzer exits non-zero on a finding; only its own status is the
  # verdict (grep finds nothing to show on a quiet run).
  set +e
  "$root/build-fuzz/tests/fuzz/fuzz_$target" "$corpus" "$root/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -print_final_stats=1 2>&1 | grep -E "^(Done|stat::number_of_executed_units)|ERROR|SUMMARY|==[0-9]+=="
  fuzzer=${PIPESTATUS[0]}
  set -e
  [ "$fuzzer" -eq 0 ] || { echo "fuzz_$target found a fault (libFuzzer's status $fuzzer; the input that found it is a crash-* file in $PWD)"; exit 1; }
done

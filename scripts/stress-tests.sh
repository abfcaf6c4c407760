#!/usr/bin/env bash
# Runs the tests that drive the real program again and again under a load
# that fills every CPU and writes to the disk with syncs (stress-ng), and
# says how many runs of each test failed, with the output of each failure.
# A test that passes only on an idle machine fails here.
#   scripts/stress-tests.sh [REPEATS] [TEST-REGEX] [BUILD]
# REPEATS: runs of each test (default 10). TEST-REGEX: which tests, as
# ctest -R takes it (default: every test that runs the real program).
# BUILD: the build folder to test (default build/; build-asan/ tests the
# sanitizer build, once scripts/test.sh has made it).
# Builds build/ first where it is not there. Not part of scripts/test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# However the run ends (a failure, TERM, Ctrl-C), the load and every test
# it started end with it.
source "$root/scripts/own-session.sh"
own_session "$0" "$@"
repeats=${1:-10}
regex=${2:-'^(tst_run|tst_frmtolvane|tst_smoke|tst_meterservice|tst_notices|smoke_on_x11|smoke_on_wayland|status_icon_in_a_tray|window_class_matches_the_entry|every_way_out_logs_the_call|the_meter_with_no_window|command_line|csv_export|summary|hostile_folders|the_connection_starts_and_stops_the_call|nothing_waits_for_a_click|one_meter_per_folder|the_folder_moved_under_the_meter|a_silent_bus_stops_nothing|the_icon_docks_in_a_tray_that_comes_later|install_into_prefix|readme_tariffs|tst_hangup|the_end_at_the_balance)$'}
build=${3:-$root/build}
"$root/scripts/install-deps.sh" --stress
[ -f "$build/CTestTestfile.cmake" ] || "$root/scripts/build.sh" --all
export QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS="unix:path=$build/no-session-bus"

results=$(mktemp -d)
load=$build/stress-load
mkdir -p "$load"
# Every CPU busy, one writer syncing each block to the disk and one syncing
# the whole file system: a busy build machine, a disk that makes the
# program's own syncs wait.
stress-ng --cpu "$(nproc)" --hdd 1 --hdd-bytes 256M --hdd-opts wr-seq,fsync --io 1 \
  --temp-path "$load" --timeout 0 >"$results/stress-ng.log" 2>&1 &
stress=$!
trap 'kill -- "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true; rm -rf "$load" "$results"' EXIT

names=$(cd "$build" && ctest -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no test matches $regex"; exit 1; }
echo "$(wc -w <<<"$names") tests, $repeats runs each, beside stress-ng --cpu $(nproc) --hdd 1 (fsync) --io 1"
declare -A failed
for name in $names; do failed[$name]=0; done
# A run whose ctest failed with no test named as failed (ctest itself
# stopped, or could not read the build) is a failure of the run.
runs_failed=0
began=$SECONDS
for run in $(seq "$repeats"); do
  # ctest names each test that failed or timed out in this file, one
  # "NUMBER:NAME" a line; it leaves the file out where none did.
  last_failed=$build/Testing/Temporary/LastTestsFailed.log
  rm -f "$last_failed"
  status=0
  (cd "$build" && ctest -R "$regex" -j "$(nproc)" --timeout 900 --output-on-failure) >"$results/run$run.log" 2>&1 || status=$?
  named=0
  if [ -f "$last_failed" ]; then
    while IFS=: read -r _ name; do
      [ -n "$name" ] || continue
      failed[$name]=$((${failed[$name]:-0} + 1))
      named=$((named + 1))
    done <"$last_failed"
  fi
  if [ "$status" -ne 0 ] && [ "$named" -eq 0 ]; then
    runs_failed=$((runs_failed + 1))
    named=1
  fi
  if [ "$named" -gt 0 ]; then
    mkdir -p "$results/failures"
    cp "$results/run$run.log" "$results/failures/run$run.log"
  fi
  echo "run $run of $repeats: $(grep -E '^[0-9]+% tests passed' "$results/run$run.log" || echo "no summary, ctest's status $status") ($((SECONDS - began)) s so far)"
done

echo "== failed runs of each test, of $repeats"
total=$runs_failed
for name in $names; do
  printf '%-45s %d\n' "$name" "${failed[$name]}"
  total=$((total + failed[$name]))
done
[ "$runs_failed" -eq 0 ] || printf '%-45s %d\n' "(runs where ctest itself failed)" "$runs_failed"
if [ "$total" -gt 0 ]; then
  echo "== the output of each run with a failure"
  for log in "$results"/failures/*.log; do
    echo "---- $(basename "$log" .log)"
    cat "$log"
  done
  exit 1
fi
echo "no failure in $repeats runs of each"

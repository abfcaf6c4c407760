#!/usr/bin/env bash
# The stress run's own verdicts, on a build folder of made-up tests: a test
# that always fails is counted in every run, its output shown, and the run
# ends with status 1; a run of passing tests ends with status 0; a run
# stopped half-way with TERM leaves no process of it behind.
# usage: stress_run_test.sh STRESS_SCRIPT
set -euo pipefail
stress=$1
source "$(dirname "$0")/../app/waiting.sh"
work=$(mktemp -d)
trap 'end_descendants; rm -rf "$work"' EXIT

# ctest reads a build folder's tests from its CTestTestfile.cmake alone.
build=$work/build
mkdir -p "$build"
cat >"$build/CTestTestfile.cmake" <<TESTS
add_test(always_fails "/bin/sh" "-c" "echo the planted failure speaks; exit 1")
add_test(always_passes "/bin/sh" "-c" "exit 0")
add_test(runs_long "/bin/sh" "-c" "echo \\\$\\\$ > '$work/long.pid'; exec sleep 300")
TESTS

set +e
bash "$stress" 3 '^(always_fails|always_passes)$' "$build" >"$work/failing" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || { echo "a run with a failing test ended with status $status:"; cat "$work/failing"; exit 1; }
grep -Eq '^always_fails +3$' "$work/failing" && grep -Eq '^always_passes +0$' "$work/failing" \
  && grep -q "the planted failure speaks" "$work/failing" \
  || { echo "the failing test was not counted in each run, or its output not shown:"; cat "$work/failing"; exit 1; }

bash "$stress" 2 '^always_passes$' "$build" >"$work/passing" 2>&1 \
  || { echo "a run of a passing test failed:"; cat "$work/passing"; exit 1; }
grep -q "no failure in 2 runs of each" "$work/passing" || { cat "$work/passing"; exit 1; }

# Stopped with TERM while a test runs: the test, the load and the run's
# every other process end with it.
bash "$stress" 1 '^runs_long$' "$build" >"$work/stopped" 2>&1 &
run=$!
wait_for "the long test to start" '[ -s "$work/long.pid" ]' || { cat "$work/stopped"; exit 1; }
session=$(ps -o sid= -p "$(cat "$work/long.pid")" | tr -d ' ')
[ -n "$session" ] || { echo "the long test's session could not be read"; exit 1; }
in_session() { [ -n "$(ps -o pid= -s "$session")" ]; }
kill -TERM "$run"
wait_gone "$run" "the stress run to end after TERM"
wait_for "every process of the stopped run to end" '! in_session' 30 \
  || { echo "left running:"; ps -o pid,sid,args -s "$session" || true; exit 1; }
echo "the stress run counts each failure, passes a passing test, and leaves nothing behind when stopped"

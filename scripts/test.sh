#!/usr/bin/env bash
# Builds Tolvane and runs every test without a display: a check of the
# code's layout, the test suite (each fuzz target replayed over its saved
# inputs among them), and the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer. The fuzzing proper is scripts/fuzz.sh's; the
# same tests under a heavy load are scripts/stress-tests.sh's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# However the command ends (a failure, TERM, Ctrl-C), nothing it started
# goes on running: not the sanitizer build, not a test's display server.
source "$root/scripts/own-session.sh"
own_session "$0" "$@"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Nothing the tests do reaches the desktop of whoever runs them: no session
# bus of the user's (a test that needs one starts its own).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/build/no-session-bus"

"$root/scripts/install-deps.sh" --tests
echo "== the code as its .clang-format writes it"
(cd "$root" && find foundations settings metering rates tariffs calllog about app tests bench resources \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 clang-format --dry-run --Werror)

echo "== the build"
"$root/scripts/build.sh" --all

# The tests spend most of their time waiting for the program they run, not
# on the CPU, so the sanitizer build is made while the first suite runs
# (which is also a load the tests must pass under).
asan_log=$root/build-asan.log
(cd "$root" && cmake --preset sanitize >/dev/null && cmake --build build-asan --parallel "$jobs") >"$asan_log" 2>&1 &
asan_build=$!

echo "== the test suite (the sanitizer build is made meanwhile)"
(cd "$root/build" && ctest -j "$jobs" --output-on-failure --timeout 600)

echo "== the tests again, under AddressSanitizer and UndefinedBehaviorSanitizer"
wait "$asan_build" || { tail -n 100 "$asan_log"; echo "the sanitizer build failed (all of it in $asan_log)"; exit 1; }
# Under Weston, Qt's Wayland platform loads Mesa's EGL and its software
# driver (swrast_dri.so) even for windows drawn without OpenGL, as all of
# Tolvane's are; Mesa unloads the driver at exit, and what the driver still
# held is then reported as a leak from "<unknown module>", which no
# suppression can name. The sanitizer pass runs without that integration
# (the windows draw through shared memory either way), so that leak checking
# stays on for everything else.
# The sanitizers split their options at spaces and colons, which a clone's
# folder may hold: the suppressions are read from a copy at a plain path.
suppressions=$(mktemp /tmp/tolvane-lsan.XXXXXX)
trap 'rm -f "$suppressions"' EXIT
cp "$root/tests/lsan-suppressions.txt" "$suppressions"
chmod 644 "$suppressions" # read by the program run as another user too (tst_faults)
(cd "$root/build-asan" && QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$suppressions" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -j "$jobs" --output-on-failure --timeout 900)

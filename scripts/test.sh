#!/usr/bin/env bash
# Builds Tolvane and runs every test without a display: a check of the
# code's layout, the test suite, a
# short run of each fuzz target, and the suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
# Nothing the tests do reaches the desktop of whoever runs them: no session
# bus of the user's (a test that needs one starts its own).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/build/no-session-bus"

"$root/scripts/build.sh" --all

echo "== the code as its .clang-format writes it"
(cd "$root" && find foundations metering rates calllog about app tests bench resources \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 clang-format --dry-run --Werror)
echo "== the test suite"
(cd "$root/build" && ctest --output-on-failure --timeout 600)

echo "== fuzz targets, a short run each"
"$root/scripts/fuzz.sh" 10

echo "== the tests again, under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$root" && cmake --preset sanitize >/dev/null)
cmake --build "$root/build-asan" --parallel "$(nproc)"
# Under Weston, Qt's Wayland platform loads Mesa's EGL and its software
# driver (swrast_dri.so) even for windows drawn without OpenGL, as all of
# Tolvane's are; Mesa unloads the driver at exit, and what the driver still
# held is then reported as a leak from "<unknown module>", which no
# suppression can name. The sanitizer pass runs without that integration
# (the windows draw through shared memory either way), so that leak checking
# stays on for everything else.
(cd "$root/build-asan" && QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan-suppressions.txt" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure --timeout 900)

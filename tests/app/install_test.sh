#!/usr/bin/env bash
# Installs the built program into a fresh prefix and starts it from there,
# as a user who installs into a folder of their own would.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tolvane lib/tolvane/tolvane share/applications/org.tolvane.Tolvane.desktop \
         share/metainfo/org.tolvane.Tolvane.metainfo.xml \
         share/icons/hicolor/16x16/apps/org.tolvane.Tolvane.png \
         share/icons/hicolor/32x32/apps/org.tolvane.Tolvane.png \
         share/icons/hicolor/scalable/apps/org.tolvane.Tolvane.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ "$(readlink -f "$prefix/bin/tolvane")" = "$(readlink -f "$prefix/lib/tolvane/tolvane")" ] || { echo "bin/tolvane does not lead to the program"; exit 1; }

# Without a display: one line on stderr and exit status 1, not a crash.
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tolvane" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || { echo "without a display the exit status was $status"; exit 1; }
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || { echo "without a display it said: $message"; exit 1; }

# With a screen (offscreen) and a rates file beside the installed program,
# started through bin/ from another folder, it runs until it is stopped.
printf '0.04\r\n0.015\r\n0.01\r\n' > "$prefix/lib/tolvane/PhoneRates.Txt"
set +e
(cd / && QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/tolvane" >/dev/null 2>&1)
status=$?
set -e
[ "$status" -eq 124 ] || { echo "the installed program stopped with status $status"; exit 1; }
echo "installed into a fresh prefix and started from there"

#!/usr/bin/env bash
# The running window's X11 class is the one the menu entry names in
# StartupWMClass, so docks and task bars show the entry's icon and name.
# Run on an X server (with_xvfb.sh). usage: wm_class_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "$0")/waiting.sh"
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo (x11-utils) is not installed"; exit 77; }
prefix=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'kill $pid 2>/dev/null || true; end_descendants; rm -rf "$prefix" "$runtime"' EXIT
cmake --install "$build" --prefix "$prefix" --component tolvane >/dev/null
printf '0.04\r\n0.015\r\n0.01\r\n' > "$prefix/lib/tolvane/PhoneRates.Txt"
entry="$prefix/share/applications/org.tolvane.Tolvane.desktop"
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || { echo "the entry has no StartupWMClass"; exit 1; }
XDG_RUNTIME_DIR=$runtime "$prefix/bin/tolvane" >/dev/null 2>&1 &
pid=$!
class=""
wait_for "the main window" \
  'class=$(xwininfo -root -tree | sed -n '"'"'s/.*"Tolvane": ("[^"]*" "\([^"]*\)").*/\1/p'"'"' | head -n 1) && [ -n "$class" ]' \
  || true
[ "$class" = "$wanted" ] || { echo "window class \"$class\", entry's StartupWMClass \"$wanted\""; exit 1; }
echo "the window's class $class is the entry's StartupWMClass"

#!/usr/bin/env bash
# Installs the built program into a fresh prefix and starts it from there,
# as a user who installs into a folder of their own would; then the same
# from the tarball, and an uninstall by the install manifest as the README
# says. It installs the component by name, so it writes a manifest of its
# own and leaves the user's build/install_manifest.txt as it was.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "$0")/waiting.sh"
prefix=$(mktemp -d) partial=$(mktemp -d)
trap '[ -e "$build/doc.away" ] && mv "$build/doc.away" "$build/doc"; end_descendants; rm -rf "$prefix" "$partial"' EXIT

# From a build that lacks what an install needs besides the program (the
# manual page, here), the install copies nothing and says what to build.
mv "$build/doc" "$build/doc.away"
set +e
cmake --install "$build" --prefix "$partial/prefix" --component tolvane >"$partial/said" 2>&1
status=$?
set -e
mv "$build/doc.away" "$build/doc"
[ "$status" -ne 0 ] || { echo "an install without the manual page built succeeded"; exit 1; }
[ ! -e "$partial/prefix" ] || { echo "an install that could not complete copied: $(find "$partial/prefix" -type f)"; exit 1; }
# The command to build it is whole on a line of its own, whatever the
# length of the build's path, so that a user can copy it.
grep -q "Nothing was installed" "$partial/said" \
  && sed 's/^[[:space:]]*//' "$partial/said" | grep -qxF -- "cmake --build '$build' --target tolvane icons docs" \
  || { echo "it said: $(cat "$partial/said")"; exit 1; }

cmake --install "$build" --prefix "$prefix" --component tolvane >/dev/null

installed=(bin/tolvane lib/tolvane/tolvane share/applications/org.tolvane.Tolvane.desktop
           share/metainfo/org.tolvane.Tolvane.metainfo.xml
           share/icons/hicolor/16x16/apps/org.tolvane.Tolvane.png
           share/icons/hicolor/32x32/apps/org.tolvane.Tolvane.png
           share/icons/hicolor/scalable/apps/org.tolvane.Tolvane.svg
           share/man/man1/tolvane.1.gz share/doc/tolvane/copyright share/systemd/user/tolvane.service)
for f in "${installed[@]}"; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ "$(readlink -f "$prefix/bin/tolvane")" = "$(readlink -f "$prefix/lib/tolvane/tolvane")" ] || { echo "bin/tolvane does not lead to the program"; exit 1; }

# The menu entry is valid and names the program by its full path, so it
# starts even where the prefix's bin/ is not on the PATH.
entry="$prefix/share/applications/org.tolvane.Tolvane.desktop"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
grep -qx "Exec=\"$prefix/bin/tolvane\"" "$entry" || { echo "the entry does not name $prefix/bin/tolvane:"; grep ^Exec "$entry"; exit 1; }
# The systemd user unit starts the meter with no window from the same place.
grep -qx "ExecStart=$prefix/bin/tolvane --no-window" "$prefix/share/systemd/user/tolvane.service" \
  || { echo "the unit's ExecStart:"; grep ^ExecStart "$prefix/share/systemd/user/tolvane.service"; exit 1; }

# Every file installed is in the manifest, so removing what it lists uninstalls it all.
manifest="$build/install_manifest_tolvane.txt"
for f in "${installed[@]}"; do
  grep -qx "$prefix/$f" "$manifest" || { echo "not in the install manifest: $f"; exit 1; }
done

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
runtime=$(mktemp -d)
chmod 700 "$runtime"
(cd / && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" exec "$prefix/bin/tolvane" >"$runtime/stderr" 2>&1) &
pid=$!
wait_for "the installed program to start (its socket)" 'compgen -G "$runtime/tolvane-*.socket" >/dev/null' \
  || { kill -9 $pid 2>/dev/null; cat "$runtime/stderr"; exit 1; }
kill -0 $pid 2>/dev/null || { echo "the installed program stopped: $(cat "$runtime/stderr")"; exit 1; }
kill -TERM $pid
set +e
wait $pid
status=$?
set -e
rm -rf "$runtime"
[ "$status" -eq 0 ] || { echo "the installed program ended with status $status"; exit 1; }

# Installing over it keeps the rates file; removing what the manifest lists
# leaves only the user's own files.
cmake --install "$build" --prefix "$prefix" --component tolvane >/dev/null
[ -f "$prefix/lib/tolvane/PhoneRates.Txt" ] || { echo "installing again lost the rates file"; exit 1; }
xargs -d '\n' rm -f < "$manifest"
xargs -d '\n' -n 1 dirname < "$manifest" | sort -ru | xargs -d '\n' rmdir -p --ignore-fail-on-non-empty 2>/dev/null || true
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./lib ./lib/tolvane ./lib/tolvane/.tolvane.lock ./lib/tolvane/PhoneRates.Txt " ] || { echo "left after the uninstall:"; echo "$left"; exit 1; }
echo "installed into a fresh prefix, started from there, reinstalled and removed"

# The tarball unpacks straight into a prefix, and its entry is valid too.
if command -v cpack >/dev/null; then
  packages=$(mktemp -d)
  trap 'end_descendants; rm -rf "$prefix" "$packages"' EXIT
  (cd "$build" && cpack -G TGZ -B "$packages" >/dev/null)
  unpacked=$(mktemp -d -p "$packages")
  tar -xzf "$packages/Tolvane-"*"-Linux.tar.gz" -C "$unpacked"
  for f in "${installed[@]}"; do
    [ -e "$unpacked/$f" ] || { echo "missing from the tarball: $f"; ls "$unpacked"; exit 1; }
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$unpacked/share/applications/org.tolvane.Tolvane.desktop"
  fi
  echo "the tarball unpacks into a prefix"
fi

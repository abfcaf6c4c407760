#!/usr/bin/env bash
# The Debian package: made by cpack from this build (its own component, so
# the user's install manifest is left alone), laid out under /usr, its
# dependencies worked out from the binary, the binary stripped, and lintian
# content. Skips where dpkg-deb is missing; lintian only where it is there.
# usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
before=$(cat "$build/install_manifest.txt" 2>/dev/null || true)
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/tolvane_*_*.deb)
[ "$(basename "$deb")" = "tolvane_1.0.0_amd64.deb" ] || echo "made $(basename "$deb")"
[ "$(cat "$build/install_manifest.txt" 2>/dev/null || true)" = "$before" ] || { echo "cpack rewrote the install manifest"; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for wanted in ./usr/bin/tolvane ./usr/lib/tolvane/tolvane ./usr/share/applications/org.tolvane.Tolvane.desktop \
              ./usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml \
              ./usr/share/icons/hicolor/48x48/apps/org.tolvane.Tolvane.png \
              ./usr/share/man/man1/tolvane.1.gz ./usr/share/doc/tolvane/copyright ./usr/share/doc/tolvane/changelog.gz \
              ./usr/lib/systemd/user/tolvane.service; do
  grep -qx -- "$wanted" <<<"$contents" || { echo "not in the package: $wanted"; echo "$contents"; exit 1; }
done
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then echo "outside /usr:"; grep -v '^\./usr/' <<<"$contents"; exit 1; fi

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in fonts-liberation2 qt6-qpa-plugins libqt6widgets6 libqt6svg6 libc6; do
  grep -q "$wanted" <<<"$depends" || { echo "Depends lacks $wanted: $depends"; exit 1; }
done

unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
if command -v file >/dev/null; then
  file -L "$unpacked/usr/lib/tolvane/tolvane" | grep -q ", stripped" || { echo "the binary is not stripped"; exit 1; }
fi
grep -qx "Exec=tolvane" "$unpacked/usr/share/applications/org.tolvane.Tolvane.desktop" || { echo "the entry's Exec:"; grep Exec "$unpacked/usr/share/applications/org.tolvane.Tolvane.desktop"; exit 1; }
grep -qx "ExecStart=/usr/bin/tolvane --no-window" "$unpacked/usr/lib/systemd/user/tolvane.service" \
  || { echo "the unit's ExecStart:"; grep ExecStart "$unpacked/usr/lib/systemd/user/tolvane.service"; exit 1; }
echo "the package holds the program under /usr, depends on $depends"

if ! command -v lintian >/dev/null; then echo "lintian is not installed: the package was not checked by it"; exit 0; fi
report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true)
if grep -q '^[EW]:' <<<"$report"; then echo "lintian:"; echo "$report"; exit 1; fi
echo "lintian: no errors or warnings"

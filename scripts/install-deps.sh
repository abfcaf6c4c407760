#!/usr/bin/env bash
# Installs what Tolvane needs to build and run (and with --tests, to test),
# using Debian's packages.
# Packages already present are skipped; nothing is downloaded from anywhere else.
set -euo pipefail

# What it takes to build and run the program.
packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6test6
  libgl-dev
  qt6-qpa-plugins qt6-wayland
  fonts-liberation2 tzdata
)
# What the tests need besides: validators for the menu entry, metadata and
# manual page; real display servers (X11 with a window manager and a
# notification area, and a Wayland compositor); a session bus; the Debian
# package tools; clang-format for the code's layout; ip, unshare and
# libfaketime for a connection of the tests' own; lld, which links the
# tests' many programs in a fraction of the time; stress-ng, for the stress
# run and the test of its verdicts.
tests=(
  desktop-file-utils appstream groff-base man-db
  xvfb openbox x11-utils trayer weston xdotool
  dbus dbus-x11
  iproute2 util-linux faketime
  lld
  dpkg-dev lintian fakeroot file
  clang-format
  stress-ng procps
)
fuzz=(clang libclang-rt-14-dev)
# The stress run: the tests again beside a load on the CPUs and the disk.
stress=("${tests[@]}")
case "${1:-}" in
  --tests) packages+=("${tests[@]}") ;;
  --fuzz) packages+=("${fuzz[@]}") ;;
  --stress) packages+=("${stress[@]}") ;;
  --extra) shift; packages+=("$@") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

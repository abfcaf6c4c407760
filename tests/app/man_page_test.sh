#!/usr/bin/env bash
# The manual page renders without a warning, and its synopsis names every
# option the program's --help lists.
# usage: man_page_test.sh PAGE PROGRAM
set -euo pipefail
page=$1 program=$2
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
fi
if command -v lexgrog >/dev/null; then lexgrog "$page"; fi
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$page" | sed 's/\\-/-/g')
for option in $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$synopsis" || { echo "the synopsis leaves out $option"; exit 1; }
done
echo "the manual page renders cleanly"

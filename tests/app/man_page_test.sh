#!/usr/bin/env bash
# The manual page renders without a warning.
# usage: man_page_test.sh PAGE
set -euo pipefail
page=$1
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
fi
if command -v lexgrog >/dev/null; then lexgrog "$page"; fi
echo "the manual page renders cleanly"

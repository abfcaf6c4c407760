#!/usr/bin/env bash
# Each tariff the README shows with what `--check-tariff` says of it: the
# program, on the day the README was written, says just that.
# usage: readme_tariffs_test.sh PROGRAM README
set -euo pipefail
program=$1
readme=$2
. "$(dirname "$0")/waiting.sh"
[ -n "$(faketime_library)" ] || { echo "SKIP: libfaketime is not installed"; exit 77; }
make_work
trap 'rm -rf "$work"' EXIT
# A folder of the program's own, so that no settings of another reach it.
mkdir "$work/copy"
cp "$program" "$work/copy/tolvane"
# Each ```ini block followed by a ```text block, indented as in the list.
python3 - "$readme" "$work" <<'PY'
import re, sys, pathlib
text = pathlib.Path(sys.argv[1]).read_text(encoding='utf-8')
pairs = re.findall(r'\n( *)```ini\n(.*?)\n\1```\n.*?\n\1```text\n(.*?)\n\1```', text, re.S)
if len(pairs) < 9:
    sys.exit(f'only {len(pairs)} tariffs with their --check-tariff found in the README')
for n, (indent, ini, said) in enumerate(pairs):
    strip = lambda block: '\n'.join(line[len(indent):] for line in block.split('\n')) + '\n'
    pathlib.Path(sys.argv[2], f'{n}.ini').write_text(strip(ini), encoding='utf-8')
    pathlib.Path(sys.argv[2], f'{n}.said').write_text(strip(said), encoding='utf-8')
PY
count=0
for ini in "$work"/*.ini; do
  said=${ini%.ini}.said
  fake_clock_env '@2026-12-15 12:00:00'
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "${fake_env[@]}" "$work/copy/tolvane" --check-tariff "$ini")
  [ "$out" = "$(cat "$said")" ] || {
    echo "the README says of this tariff:"; cat "$ini"; diff <(cat "$said") <(echo "$out") || true; exit 1; }
  count=$((count + 1))
done
echo "the README's $count tariffs: --check-tariff says of each what the README shows"

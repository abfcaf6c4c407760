#!/usr/bin/env bash
# Builds Tolvane and prints its benchmark figures for this machine.
# Windows are drawn offscreen unless QT_QPA_PLATFORM says otherwise
# (QT_QPA_PLATFORM=xcb with a DISPLAY measures a real X server).
# Takes about four minutes; nothing else should be running meanwhile.
# Each goal's verdict is said at the end; the status is 1 where one was
# missed, or where a benchmark failed (a failure inside $(...) ends the
# run too).
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" --all
bench="$root/build/bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# goal WHAT VALUE LIMIT: whether VALUE is at most LIMIT, kept for the end.
verdicts=() missed=0
goal() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v != "" && v <= l) }'; then
    verdicts+=("met:    $1: $2 (goal $3 or less)")
  else
    verdicts+=("MISSED: $1: ${2:-no figure} (goal $3 or less)")
    missed=$((missed + 1))
  fi
}

echo "== Start-up to the main window shown and idle (median of 41 runs each)"
runs=$(for i in $(seq 41); do "$bench/bench_startup" tolvane 2>/dev/null; "$bench/bench_startup" bare 2>/dev/null; done)
for kind in tolvane bare; do
  t=$(echo "$runs" | awk -v k=$kind '$1==k {print $2}' | median)
  m=$(echo "$runs" | awk -v k=$kind '$1==k {print $4}' | median)
  echo "$kind: $t ms, peak $m KiB"
  eval "${kind}_t=$t ${kind}_m=$m"
done
awk -v a="$tolvane_t" -v b="$bare_t" -v c="$tolvane_m" -v d="$bare_m" \
  'BEGIN {printf "ratio to the bare window: time %.2f, peak memory %.2f\n", a/b, c/d}'

echo "== The whole process, from exec until the window is shown and idle and the program has ended (median of 41 runs each)"
whole=$(for i in $(seq 41); do
  for kind in tolvane bare; do
    began=$(date +%s%N); "$bench/bench_startup" "$kind" >/dev/null 2>&1; echo "$kind $(( ($(date +%s%N) - began) / 1000 ))"
  done
done)
for kind in tolvane bare; do
  t=$(echo "$whole" | awk -v k=$kind '$1==k {print $2}' | median)
  echo "$kind: $(awk -v t="$t" 'BEGIN {printf "%.2f", t / 1000}') ms"
  eval "${kind}_w=$t"
done
ratio=$(awk -v a="$tolvane_w" -v b="$bare_w" 'BEGIN {printf "%.2f", a/b}')
echo "ratio to the bare window: $ratio (goal 1.05 or less)"
goal "start-up, the whole process against a bare window" "$ratio" 1.05

echo "== Costs Log: Options > Display Log until the window is shown and painted"
for n in 1000 100000 1000000; do
  for run in 1 2 3; do "$bench/bench_costslog" "$n" 2>/dev/null; done
done
echo "-- the same text in a QPlainTextEdit, for comparison"
for n in 1000 100000 1000000; do "$bench/bench_costslog" "$n" plain 2>/dev/null; done

echo "== Stop's durable append and the running call's record (a folder in build/, on the same disk as the program)"
"$bench/bench_append" "$root/build" 1000 # and the running call's record

echo "== CPU used while a call is metered"
"$bench/bench_meter" cpu 60 2>/dev/null

echo "== Wake-ups during ten minutes of a call (a minute shortened to 3 s), by what is in sight"
for state in shown minimized hidden; do "$bench/bench_meter" wakes 30 3000 "$state" 2>/dev/null; done
echo "-- idle, for the same time"
for state in shown minimized; do "$bench/bench_meter" wakes 30 3000 "$state" idle 2>/dev/null; done
echo "-- idle and minimised, waiting for a connection's interface to come up"
"$bench/bench_meter" wakes 30 3000 minimized waiting 2>/dev/null

echo "== Tick lateness over an hour's worth of ticks, the minute shortened to 1.2 s (a tick every 20 ms)"
"$bench/bench_meter" timers 3600 1200 2>/dev/null
echo "-- at the real one-second interval, for 60 ticks"
"$bench/bench_meter" timers 60 60000 2>/dev/null

echo "== Costs Summary on 100,000 and 1,000,000 calls (goal: 300 ms or less for a million)"
"$bench/bench_summary" 100000 2>/dev/null
summary=$("$bench/bench_summary" 1000000 2>/dev/null)
echo "$summary"
goal "the Costs Summary of a million calls with their records, ms" \
  "$(sed -n 's/.*(\([0-9.]*\) ms with every call.s whole record).*/\1/p' <<<"$summary")" 300

echo "== tolvane --calls on 1,000,000 calls with their whole records (goal: under a second; costed again on"
echo "   another tariff: about a second, 1.5 s at most)"
calls=$("$bench/bench_calls" 1000000 2>/dev/null)
echo "$calls"
goal "--calls on a million calls, ms" "$(sed -n 's/.*; --calls \([0-9]*\) ms,.*/\1/p' <<<"$calls")" 1000
goal "--calls --json on a million calls, ms" "$(sed -n 's/.*--calls --json \([0-9]*\) ms;.*/\1/p' <<<"$calls")" 1000
goal "--calls --tariff (the rates' bands) on a million calls, ms" \
  "$(sed -n 's/.*the rates. bands \([0-9]*\) ms,.*/\1/p' <<<"$calls")" 1500
goal "--calls --tariff (blocks of 20 s) on a million calls, ms" \
  "$(sed -n 's/.*blocks of 20 s \([0-9]*\) ms;.*/\1/p' <<<"$calls")" 1500

echo "== memory on files dense with separators: a call and 64 MiB of commas in the log, 64 MiB of newlines"
echo "   around its record (goal: the files' own 192 MiB, mapped, and 64 MiB more at most)"
dense=$(mktemp -d)
trap 'rm -rf "$dense"' EXIT
cp "$root/build/tolvane" "$dense/"
printf '0.04\r\n0.015\r\n0.01\r\n' > "$dense/PhoneRates.Txt"
python3 - "$dense" <<'PY'
import sys
folder = sys.argv[1]
with open(folder + "/Calls.log", "wb") as log:
    log.write(b'"09/12/2026      -      10:00:34      -      \xa30.13"\r\n' + b"," * (64 << 20))
with open(folder + "/Calls.details", "wb") as details:
    details.write(b"\n" * (64 << 20) + b"start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 "
                  b"seconds=135 minutes=3 cost=0.13\r\n" + b"\n" * (64 << 20))
PY
# The peak resident memory of one run, in MiB.
peak_mib() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' "$@"
}
for option in --calls --summary "--status --json"; do
  # shellcheck disable=SC2086 # the option's words apart
  mib=$(peak_mib "$dense/tolvane" $option)
  echo "tolvane $option: $mib MiB at most"
  goal "peak memory of tolvane $option on dense files, MiB" "$mib" 256
done

echo "== Goals"
printf '%s\n' "${verdicts[@]}"
[ "$missed" -eq 0 ] || { echo "$missed goal(s) missed"; exit 1; }

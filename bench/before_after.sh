#!/usr/bin/env bash
# The same measures of two builds side by side in one run, on a real X
# server (Xvfb with openbox): CPU per metered minute (instructions counted by
# callgrind, and time), start-up against a bare Qt window, and wake-ups a
# second during a call, idle in sight, and idle minimised.
#   bench/before_after.sh BEFORE_BUILD AFTER_BUILD
# Each build folder needs bench/bench_meter, bench/bench_startup and tolvane.
# Takes about ten minutes; nothing else should be running meanwhile.
set -euo pipefail
before=$1 after=$2
for tool in Xvfb openbox xdotool valgrind; do
  command -v $tool >/dev/null || { echo "$tool is needed"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 1
export DISPLAY=:77 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Instructions for a call of SECONDS, less those of the start-up alone.
instructions() { # build seconds
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$1/bench/bench_meter" cpu "$2" >/dev/null 2>&1
  callgrind_annotate "$work/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}
# Voluntary context switches a second of a running program, over SECONDS.
wakeups() { # pid seconds
  local a b
  a=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/$1/status)
  sleep "$2"
  b=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/$1/status)
  awk -v a="$a" -v b="$b" -v s="$2" 'BEGIN {printf "%.2f", (b - a) / s}'
}

printf '%-48s %18s %18s\n' "" "before" "after"
for build in "$before" "$after"; do
  i0=$(instructions "$build" 0); i60=$(instructions "$build" 60)
  eval "instr_$([ "$build" = "$before" ] && echo b || echo a)=$(( (i60 - i0) ))"
done
printf '%-48s %18s %18s\n' "instructions per metered minute (callgrind)" "$instr_b" "$instr_a"

for build in "$before" "$after"; do
  cpu=$("$build/bench/bench_meter" cpu 60 2>/dev/null | sed -n 's/.*: \([0-9.]*\) ms per minute.*/\1/p')
  eval "cpu_$([ "$build" = "$before" ] && echo b || echo a)=$cpu"
done
printf '%-48s %15s ms %15s ms\n' "CPU time per metered minute" "$cpu_b" "$cpu_a"

for build in "$before" "$after"; do
  runs=$(for i in $(seq 15); do "$build/bench/bench_startup" tolvane 2>/dev/null; "$build/bench/bench_startup" bare 2>/dev/null; done)
  t=$(echo "$runs" | awk '$1=="tolvane" {print $2}' | median); b=$(echo "$runs" | awk '$1=="bare" {print $2}' | median)
  eval "start_$([ "$build" = "$before" ] && echo b || echo a)=\"$t ms (bare $b ms)\""
done
printf '%-48s %18s %18s\n' "start-up to the window shown, median of 15" "$start_b" "$start_a"

for build in "$before" "$after"; do
  folder=$work/folder-$(basename "$build")-$RANDOM
  mkdir -p "$folder"
  cp "$build/tolvane" "$folder/"
  printf '0.04\r\n0.015\r\n0.01\r\n' > "$folder/PhoneRates.Txt"
  "$folder/tolvane" >/dev/null 2>&1 & pid=$!
  sleep 2
  window=$(xdotool search --onlyvisible --pid $pid --name '^Tolvane$' | head -1)
  idle=$(wakeups $pid 20)
  xdotool windowminimize --sync "$window"; sleep 1
  minimised=$(wakeups $pid 20)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap --sync "$window"; sleep 1
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+s; sleep 1
  call=$(wakeups $pid 30)
  kill $pid; wait $pid 2>/dev/null || true
  eval "wake_$([ "$build" = "$before" ] && echo b || echo a)=\"$call $idle $minimised\""
done
read -r cb ib mb <<<"$wake_b"; read -r ca ia ma <<<"$wake_a"
printf '%-48s %18s %18s\n' "wake-ups a second during a call" "$cb" "$ca"
printf '%-48s %18s %18s\n' "wake-ups a second idle, in sight" "$ib" "$ia"
printf '%-48s %18s %18s\n' "wake-ups a second idle, minimised" "$mb" "$ma"

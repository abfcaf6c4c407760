# Waiting for the program, and a folder of their own, for the scripts
# that run it. Sourced, not run.
#
# Every wait is for the thing itself (a file, a window, a line, a process
# gone) and never for a fixed time: a sanitizer build on a busy machine
# takes seconds to do what an idle one does at once. The limit is long
# enough for that (TOLVANE_TEST_WAIT seconds, 60 unless set), and a wait
# that runs out says what it waited for.

wait_limit=${TOLVANE_TEST_WAIT:-60}

# wait_for WHAT CONDITION [SECONDS]: waits until the shell CONDITION holds;
# where it does not within the limit, says "waited N s for WHAT" and
# returns 1.
wait_for() {
  local what=$1 condition=$2 limit=${3:-$wait_limit}
  local deadline=$((SECONDS + limit))
  while ! eval "$condition"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "waited ${limit} s for $what" >&2
      wm_state >&2
      return 1
    fi
    sleep 0.05
  done
}

# wm_state: on a display of its own (with_xvfb.sh), what its window manager
# is doing: one that has ended or stalled maps no window.
wm_state() {
  local pid=${TOLVANE_TEST_WM_PID:-}
  [ -n "$pid" ] || return 0
  if [ -r "/proc/$pid/status" ]; then
    echo "the window manager ($pid): $(grep '^State' "/proc/$pid/status"), in $(cat "/proc/$pid/wchan" 2>/dev/null)"
  else
    echo "the window manager ($pid) has ended"
  fi
}

# program_state PID: where each thread of a program that has not done what
# was waited for is, with a backtrace where gdb is installed.
program_state() {
  local pid=$1 task
  [ -r "/proc/$pid/status" ] || { echo "the program ($pid) has ended"; return 0; }
  for task in /proc/"$pid"/task/*; do
    echo "thread $(cat "$task/comm" 2>/dev/null): $(grep '^State' "$task/status" 2>/dev/null), in $(cat "$task/wchan" 2>/dev/null)"
  done
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 30" 2>/dev/null | grep -E '^(Thread|#)' || true
  fi
}

# wait_gone PID WHAT [SECONDS]: waits for the process to end.
wait_gone() {
  wait_for "$2" "! kill -0 $1 2>/dev/null" "${3:-$wait_limit}"
}

# end_descendants: ends every process this script started that still runs,
# however deep (TERM, then KILL to what is left after a grace of 10 s), so
# that a test stopped half-way (a failure, TERM, Ctrl-C) leaves nothing
# behind. Called first in each script's EXIT trap; bash runs that trap when
# TERM or INT ends it. The tree is read whole before anything is ended, as
# a child whose parent has gone no longer shows whose it was.
end_descendants() {
  local stat rest pid ppid tree=" $$ " found=yes left deadline
  local -A parent
  for stat in /proc/[0-9]*/stat; do
    read -r rest 2>/dev/null <"$stat" || continue
    pid=${stat#/proc/}
    pid=${pid%/stat}
    rest=${rest##*) }
    set -- $rest
    parent[$pid]=$2
  done
  while [ $found = yes ]; do
    found=no
    for pid in "${!parent[@]}"; do
      ppid=${parent[$pid]}
      if [[ "$tree" == *" $ppid "* && "$tree" != *" $pid "* ]]; then
        tree+="$pid "
        found=yes
      fi
    done
  done
  left=${tree# $$ }
  [ -n "${left// /}" ] || return 0
  kill -TERM $left 2>/dev/null || true
  deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    any_running $left || return 0
    sleep 0.1
  done
  kill -KILL $left 2>/dev/null || true
}
# any_running PID...: whether one of them runs (a zombie has ended).
any_running() {
  local pid stat
  for pid in "$@"; do
    read -r stat 2>/dev/null <"/proc/$pid/stat" || continue
    stat=${stat##*) }
    [ "${stat:0:1}" = Z ] || return 0
  done
  return 1
}

# make_work: a folder of the script's own ($work), with a runtime folder in
# it for the program ($XDG_RUNTIME_DIR), so that nothing reaches the user's.
make_work() {
  work=$(mktemp -d)
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# fake_clock SPEC COMMAND...: runs COMMAND on a clock set by SPEC in
# faketime's form ('@2026-12-09 10:00:00 x10': from then, ten times fast),
# its clock starting as it starts. libfaketime is preloaded into COMMAND
# alone, never through the faketime command, nor into a wrapper (unshare,
# env) on its way: each names a semaphore and shared memory in /dev/shm
# after its process id and removes them only when it exits, so one that
# execs or is killed leaves them for a later process given the same id to
# fail on ("sem_open: File exists"). A wrapper goes before: `unshare -n env
# "${fake_env[@]}" PROGRAM` after `fake_clock_env SPEC`. A sanitizer build
# is told that the preloaded library comes ahead of its own.
fake_clock() {
  local spec=$1
  shift
  fake_clock_env "$spec"
  env "${fake_env[@]}" "$@"
}
# fake_clock_env SPEC: sets fake_env to the variables that do it.
fake_clock_env() {
  fake_env=("FAKETIME=$1" "LD_PRELOAD=$(faketime_library)${LD_PRELOAD:+:$LD_PRELOAD}"
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}
# faketime_library: where libfaketime is, or nothing where it is not installed.
faketime_library() {
  compgen -G '/usr/lib/*/faketime/libfaketime.so.1' | head -n 1 || true
}
# fake_clock_leftovers PID: removes what libfaketime left in /dev/shm for a
# program on a fake clock that was killed.
fake_clock_leftovers() {
  rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"
}

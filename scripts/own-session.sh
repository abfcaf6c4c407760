# Sourced first by a script that starts work in the background (the test
# command, the stress run): `own_session "$0" "$@"` runs the rest of the
# script in a session of its own and, however it ends (its own failure,
# TERM, INT from Ctrl-C, HUP), ends every process still in that session:
# the builds, compilers, tests and display servers it started, however deep.
# Processes of a session stay in it whatever process groups they make, so
# nothing started beneath is missed; only a daemon that leaves the session
# (dbus-daemon --fork) is its own starter's to end.
#
# The script runs twice: the first run starts the second in a new session
# and waits for it; the second returns from own_session and does the work.
# Needs only bash and /proc.

# session_of PID: the session a process is in (the field after the process
# group in /proc/PID/stat; the command's name before it may hold spaces and
# parentheses, so the fields are counted from the last ')').
session_of() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  set -- $stat
  echo "$4"
}

# session_members SESSION: the processes in it, but this shell.
session_members() {
  local stat pid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    [ "$pid" != "$$" ] || continue
    [ "$(session_of "$pid" 2>/dev/null)" = "$1" ] && echo "$pid"
  done
  return 0
}

# end_session SESSION: TERM to every process in it, so that each may end
# what it started; whatever is left after a grace of 20 s is killed.
end_session() {
  local session=$1 left deadline
  left=$(session_members "$session")
  [ -n "$left" ] || return 0
  kill -TERM $left 2>/dev/null || true
  deadline=$((SECONDS + 20))
  while [ -n "$left" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    left=$(session_members "$session")
  done
  [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
}

own_session() {
  if [ "${TOLVANE_OWN_SESSION:-}" = yes ] && [ "$(session_of $$)" = "$$" ]; then
    # The second run: what this script starts may start sessions of its own.
    unset TOLVANE_OWN_SESSION
    return 0
  fi
  local script=$1
  shift
  # A background job of a shell without job control is no process group's
  # leader, so setsid makes its session in place: the job's id is the
  # session's.
  TOLVANE_OWN_SESSION=yes setsid bash "$script" "$@" <&0 &
  local inner=$! status=0
  trap 'end_session '"$inner"'; exit 143' TERM
  trap 'end_session '"$inner"'; exit 130' INT
  trap 'end_session '"$inner"'; exit 129' HUP
  wait "$inner" || status=$?
  end_session "$inner"
  exit "$status"
}

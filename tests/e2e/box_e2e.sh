#!/bin/bash
# The "Could not open display." box of the real executable: an X server
# whose only visual is 8-bit colour has no renderer for the window, so the
# program shows the box and ends once it is closed. SIGINT, SIGTERM and
# SIGHUP close the box as its OK would: the program goes on to its normal
# end, exits with 0, keeps the stored log, and leaves no process behind.
# SIGKILL of the program takes the box's process and window with it. A
# signal that comes before the box, swept over the first 100 ms of a start,
# ends the program all the same, and no box comes up: the
# exit is 0 with the log kept once the program catches the signal.
#
#   box_e2e.sh TIPSOGRAPH      (exit 77: a tool is missing)
set -u
app=$1
. "$(dirname "$0")/lib.sh"
e2e_require xwininfo
e2e_depth=8
e2e_start

# The ids of the box windows on the screen, titled "Error".
boxes() {
  xwininfo -root -tree 2> /dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Error".*/\1/p'
}

# Succeeds when process $1 has ended (gone, or dead and not yet reaped).
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2> /dev/null)
  [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

# Waits for $1 to succeed, up to a minute: only a hang takes that long.
within() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

no_boxes() { [ -z "$(boxes)" ]; }
a_box() { [ -n "$(boxes)" ]; }
box_or_end() { a_box || ! kill -0 "$app_pid" 2> /dev/null; }

mkdir -p "$(dirname "$registry")"
stored='Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Morvel\Tipsograph]
"nbmoment"="1"
"data_0"="600/30/0"
"weight"="82"
"sex"="0"'

# Starts the program with the default action for every signal (a shell
# starts its background jobs ignoring SIGINT), waits for its box and sets
# $box_pids to the processes it started for it. SDL falls back to stderr
# when it cannot put a box up, as has been seen on a loaded machine once in
# a while; a run without a box is tried again, up to 3 times.
launch() {
  for attempt in 1 2 3; do
    env --default-signal=INT,TERM,HUP "$app" > "$work/app-$1.log" 2>&1 &
    app_pid=$!
    e2e_pids+=("$app_pid")
    within box_or_end
    a_box && break
    echo "attempt $attempt: no box; the program said: $(cat "$work/app-$1.log")"
    wait "$app_pid" 2> /dev/null
  done
  a_box || fail "$1: no box appeared"
  box_pids=$(ps -o pid= --ppid "$app_pid")
  [ -n "$box_pids" ] || fail "$1: the box has no process of its own"
  e2e_pids+=($box_pids)
}

for signal in INT TERM HUP; do
  echo "$stored" > "$registry"
  launch "$signal"
  kill -"$signal" "$app_pid"
  e2e_wait_status "$app_pid" || fail "SIG$signal did not end the program with the box up"
  [ "$e2e_status" = 0 ] || fail "exit code $e2e_status after SIG$signal"
  within no_boxes || fail "the box stayed up after SIG$signal"
  for pid in $box_pids; do within ended "$pid" || fail "the box's process $pid outlived SIG$signal"; done
  [ "$(e2e_log | tr '\n' ' ')" = "1 600/30/0 " ] || fail "the log was not kept on SIG$signal"
  [ "$(e2e_value weight)/$(e2e_value sex)" = 82/0 ] || fail "the person was not kept on SIG$signal"
  grep -q "Could not open display" "$work/app-$signal.log" &&
    fail "the closed box was reported as one that could not be shown"
done

# Whether process $1 catches signal number $2 (its handler is in place).
catches() {
  local mask
  # Until the program runs in it, the process is the shell's child, or env
  # or setsid, whose handlers are not the program's.
  [ "$(readlink "/proc/$1/exe" 2> /dev/null)" = "$(readlink -f "$app")" ] || return 1
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2> /dev/null)
  [ -n "$mask" ] && (((0x$mask >> ($2 - 1)) & 1))
}

# Waits for $1 to end (within's hang guard); its status is then in
# $e2e_status.
ended_in_time() {
  within ended "$1" || return 1
  wait "$1"
  e2e_status=$?
}

# The processes of the session whose leader was $1.
session_left() { ps -e -o sid=,pid= | awk -v sid="$1" '$1 == sid { print $2 }'; }

signals=(TERM INT HUP)
numbers=(15 2 1)
for run in $(seq 0 11); do
  signal=${signals[run % 3]}
  delay=$(printf '0.%03d' $((run * 9)))
  echo "$stored" > "$registry"
  # in a session of its own, so that every process of its box can be found
  env --default-signal=INT,TERM,HUP setsid "$app" > "$work/early-$run.log" 2>&1 &
  app_pid=$!
  e2e_pids+=("$app_pid")
  sleep "$delay"
  catches "$app_pid" "${numbers[run % 3]}" && caught=1 || caught=0
  kill -"$signal" "$app_pid"
  ended_in_time "$app_pid" ||
    fail "SIG$signal $delay s after the start did not end the program within a minute"
  if [ "$caught" = 1 ]; then
    [ "$e2e_status" = 0 ] || fail "exit code $e2e_status after SIG$signal $delay s after the start"
    [ "$(e2e_log | tr '\n' ' ')" = "1 600/30/0 " ] ||
      fail "the log was not kept on SIG$signal $delay s after the start"
  fi
  within no_boxes || fail "a box stayed up after SIG$signal $delay s after the start"
  left() { [ -z "$(session_left "$app_pid")" ]; }
  within left || fail "processes $(session_left "$app_pid") left after SIG$signal $delay s after the start"
done

launch KILL
kill -KILL "$app_pid"
wait "$app_pid" 2> /dev/null
for pid in $box_pids; do within ended "$pid" || fail "the box's process $pid outlived SIGKILL"; done
within no_boxes || fail "the box stayed up after SIGKILL"

echo "box end to end: ok"

#!/bin/bash
# The real executable, tapped with the mouse in Xvfb and then killed with
# SIGKILL (a crash, an out-of-memory kill, a power cut): it never reaches
# its exit save, yet the drinks, the weight and the sex it was given are in
# its registry file, which it writes as they change, and the next start
# loads them.
#
#   kill_e2e.sh TIPSOGRAPH CLOSER      (exit 77: a tool is missing)
set -u
app=$1
closer=$2
. "$(dirname "$0")/lib.sh"
e2e_require
e2e_start

# The middles of the controls, in panel pixels.
add="172 309"
time_up="183 248"
grams_up="183 269"
meal="222 255"
weight_up="108 6"
female="22 11"

# What the file holds: the log, then the weight and the sex, one line each.
stored() {
  e2e_log
  echo "weight $(e2e_value weight)"
  echo "sex $(e2e_value sex)"
}

# Waits up to a minute (only a hang takes that long) for the file to hold
# the lines given.
await_stored() {
  local want
  want=$(printf '%s\n' "$@")
  for _ in $(seq 1200); do
    [ "$(stored)" = "$want" ] && return 0
    sleep 0.05
  done
  fail "$(printf 'the registry file holds\n%s\nwanted\n%s' "$(stored)" "$want")"
}

e2e_launch 1
wid=$(e2e_window) || fail "no window appeared"
scale=$(e2e_scale "$wid")
e2e_first_frame "$wid" || fail "no frame on the screen"
# First start: the default drink 12:15 (735) / 20 g / meal; the editor at
# 12:00 (720), 10 g, meal; a man of 70 kg.
for control in "$add" "$time_up" "$meal" "$add" "$grams_up" "$add" "$weight_up" "$female"; do
  # shellcheck disable=SC2086  # x and y
  e2e_tap "$wid" "$scale" $control
done
kept=(4 735/20/1 720/10/1 750/10/0 765/11/0 "weight 71" "sex 0")
await_stored "${kept[@]}"
kill -KILL "$app_pid"
e2e_wait_status "$app_pid" || fail "SIGKILL did not end the program"
[ "$e2e_status" = 137 ] || fail "exit code $e2e_status after SIGKILL"
[ "$(stored)" = "$(printf '%s\n' "${kept[@]}")" ] || fail "the file changed after the kill"

# The next start shows what the killed one was given: it saves it back as
# it loaded it when its close button ends it.
e2e_launch 2
wid=$(e2e_window) || fail "no window on the second start"
e2e_first_frame "$wid" || fail "no frame on the second start"
"$closer" "$wid" || fail "could not press the close button"
e2e_wait_status "$app_pid" || fail "the close button did not end the second start"
[ "$e2e_status" = 0 ] || fail "exit code $e2e_status after the second start"
[ "$(stored)" = "$(printf '%s\n' "${kept[@]}")" ] || fail "the second start saved $(stored)"

echo "kill end to end: ok"

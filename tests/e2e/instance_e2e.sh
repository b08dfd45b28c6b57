#!/bin/bash
# Two starts of the real executable close together, 0, 10, 30 and 50 ms
# apart, 20 times each: one window every time, the later start ends with 0
# and the one left ends the normal way on SIGTERM.
#
#   instance_e2e.sh TIPSOGRAPH      (exit 77: a tool is missing)
set -u
app=$1
. "$(dirname "$0")/lib.sh"
e2e_require
e2e_start

for delay in 0 0.01 0.03 0.05; do
  for trial in $(seq 20); do
    "$app" > "$work/a.log" 2>&1 &
    a=$!
    sleep "$delay"
    "$app" > "$work/b.log" 2>&1 &
    b=$!
    e2e_pids+=("$a" "$b")
    # Until one of them has ended, or there are two windows; only a hang
    # takes a minute.
    windows=0
    for _ in $(seq 1200); do
      kill -0 "$a" 2> /dev/null && kill -0 "$b" 2> /dev/null || break
      windows=$(e2e_window_count)
      [ "$windows" -ge 2 ] && break
      sleep 0.05
    done
    [ "$windows" -ge 2 ] && fail "two windows for starts $delay s apart (trial $trial)"
    if kill -0 "$a" 2> /dev/null; then later=$b left=$a; else later=$a left=$b; fi
    e2e_wait_status "$later" || fail "the later start did not end ($delay s, trial $trial)"
    [ "$e2e_status" = 0 ] || fail "the later start ended with $e2e_status ($delay s, trial $trial)"
    e2e_window > /dev/null || fail "the copy left shows no window ($delay s, trial $trial)"
    [ "$(e2e_window_count)" = 1 ] ||
      fail "$(e2e_window_count) windows ($delay s, trial $trial)"
    kill -TERM "$left"
    e2e_wait_status "$left" || fail "SIGTERM did not end the copy left ($delay s, trial $trial)"
    [ "$e2e_status" = 0 ] || fail "the copy left ended with $e2e_status ($delay s, trial $trial)"
  done
  echo "starts $delay s apart: one window in 20 trials"
done

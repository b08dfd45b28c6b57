#!/bin/bash
# The controls of the real executable, tapped with the mouse in Xvfb: the
# add arrow, the time and grams arrows, the meal toggle, a row's edit and
# delete icons, the weight arrows and the two figures change the drink log
# as the program saves it, checked once its window's close button ends it.
#
#   controls_e2e.sh TIPSOGRAPH CLOSER      (exit 77: a tool is missing)
set -u
app=$1
closer=$2
. "$(dirname "$0")/lib.sh"
e2e_require
e2e_start

# The middles of the controls, in panel pixels.
add="172 309"
time_up="183 248"
time_down="195 248"
grams_up="183 269"
meal="222 255"
weight_up="108 6"
weight_down="108 16"
male="7 11"
female="22 11"
# Row k of the left column: delete icon at x 1..8, edit icon at 9..16,
# rows 9 pixels apart from y 244.
row_delete() { echo "5 $((248 + 9 * $1))"; }
row_edit() { echo "13 $((248 + 9 * $1))"; }

tap() { e2e_tap "$wid" "$scale" $1; }

# Runs the program until the window's close button ends it; between, the
# caller's taps (the function named by $2).
session() {
  e2e_launch "$1"
  wid=$(e2e_window) || fail "no window appeared in run $1"
  scale=$(e2e_scale "$wid")
  [ "$scale" -ge 1 ] || fail "window narrower than the panel"
  e2e_first_frame "$wid" || fail "no frame on the screen in run $1"
  "$2"
  sleep 0.3
  kill -0 "$app_pid" 2> /dev/null || fail "the program ended during run $1"
  "$closer" "$wid" || fail "could not press the close button"
  e2e_wait_status "$app_pid" || fail "the close button did not end run $1"
  [ "$e2e_status" = 0 ] || fail "exit code $e2e_status after run $1"
}

expect_log() {
  local want got
  want=$(printf '%s\n' "$@")
  got=$(e2e_log)
  [ "$got" = "$want" ] || fail "$(printf 'drink log\n%s\nwanted\n%s' "$got" "$want")"
}

# First start: the default drink 12:15 (735) / 20 g / meal; the editor at
# 12:00 (720), 10 g, meal; a man of 70 kg.
first_run() {
  tap "$add"          # + 720/10/1, editor 735
  tap "$time_up"      # 750
  tap "$time_up"      # 765
  tap "$time_down"    # 750
  tap "$meal"         # no meal
  tap "$add"          # + 750/10/0, editor 765
  tap "$grams_up"     # 11 g
  tap "$grams_up"     # 12 g
  tap "$add"          # + 765/12/0, editor 780
  # 735/20/1 720/10/1 750/10/0 765/12/0
  tap "$(row_edit 1)" # editor 720/10/1; 735/20/1 750/10/0 765/12/0
  tap "$time_down"    # 705
  tap "$add"          # + 705/10/1, editor 720
  tap "$(row_delete 0)"  # 750/10/0 765/12/0 705/10/1
  tap "$weight_up"    # 71
  tap "$weight_up"    # 72
  tap "$weight_down"  # 71
  tap "$female"       # woman
}
session 1 first_run
expect_log 3 750/10/0 765/12/0 705/10/1
# The list is saved as it changes, and it held four drinks for a while: a
# fourth entry may stay past the count, one that was in the list (only the
# count tells it apart). Nothing past the longest list is stored.
case "$(e2e_entry_names | tr '\n' ' ')" in
  "data_0 data_1 data_2 ") ;;
  "data_0 data_1 data_2 data_3 ")
    case "$(e2e_value data_3)" in
      765/12/0 | 705/10/1) ;;
      *) fail "data_3 is $(e2e_value data_3), no fourth drink of the list" ;;
    esac
    ;;
  *) fail "entries stored: $(e2e_entry_names | tr '\n' ' ')" ;;
esac
[ "$(e2e_value weight)" = 71 ] || fail "weight $(e2e_value weight), wanted 71"
[ "$(e2e_value sex)" = 0 ] || fail "sex $(e2e_value sex) after the woman, wanted 0"

# Second start from what the first saved: the man, the last row deleted, and
# taps on rows beyond the list, which change nothing.
second_run() {
  tap "$male"
  tap "$(row_delete 2)"  # 750/10/0 765/12/0
  tap "$(row_delete 2)"  # no third row any more
  tap "$(row_edit 5)"
}
session 2 second_run
# Only the count tells the entries past it apart: data_2 stays as it was.
expect_log 2 750/10/0 765/12/0
[ "$(e2e_value data_2)" = 705/10/1 ] || fail "data_2 was rewritten: $(e2e_value data_2)"
[ "$(e2e_value weight)" = 71 ] || fail "the weight was not kept: $(e2e_value weight)"
[ "$(e2e_value sex)" = 1 ] || fail "sex $(e2e_value sex) after the man, wanted 1"

echo "controls end to end: ok"

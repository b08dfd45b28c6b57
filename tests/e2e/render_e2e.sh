#!/bin/bash
# What the real executable shows in Xvfb, checked in screenshots at the
# pixels the program draws itself (band, grid, curve, list icons, editor
# text), not at artwork details: the default drink's chart on a first
# start, the editor's time after its arrows, the band after enough drinks,
# and the same chart again once they are deleted.
#
#   render_e2e.sh TIPSOGRAPH CLOSER      (exit 77: a tool is missing)
set -u
app=$1
closer=$2
. "$(dirname "$0")/lib.sh"
e2e_require
e2e_start

white=255,255,255
black=0,0,0
red=255,0,0
grey=132,130,132  # 0x8410

add="172 309"
time_up="183 248"
time_down="195 248"
row_delete() { echo "5 $((248 + 9 * $1))"; }

tap() { e2e_tap "$wid" "$scale" $1; }

shots=0
# Takes screenshots until the command after it succeeds on the latest
# (whose file is in $shot): the frame the last taps lead to is on the
# screen, however long the machine takes to show it. A minute at most:
# only a hang takes that long.
shoot_until() {
  for _ in $(seq 600); do
    shots=$((shots + 1))
    shot="$work/shot$shots.png"
    e2e_shot "$wid" "$shot"
    "$@" && return 0
    sleep 0.1
  done
  fail_shot "the screen never showed what the taps lead to ($*)"
}

# Fails, keeping the screenshot at hand beside the test's output.
fail_shot() {
  local kept="${E2E_OUTPUT_DIR:-$PWD}/render_e2e_failed.png"
  cp "$shot" "$kept" 2> /dev/null || kept="(not kept)"
  fail "$* (screenshot: $kept)"
}

pixel_is() {
  local want=$1 x=$2 y=$3
  e2e_near "$(e2e_pixel "$shot" "$scale" "$x" "$y")" "$want" 4
}

expect_pixel() {
  local want=$1 x=$2 y=$3 what=$4 got
  got=$(e2e_pixel "$shot" "$scale" "$x" "$y")
  e2e_near "$got" "$want" 4 || fail_shot "$what: ($x, $y) is $got, wanted $want"
}

# The list row k: the delete and edit icons at x 1 to 16, y 244 + 9k to
# 251 + 9k, on the black list area.
rows_are() {
  local count=$1
  for k in 0 1 2 3 4; do
    if [ "$k" -lt "$count" ]; then
      e2e_black "$shot" "$scale" 1 $((244 + 9 * k)) 16 8 && return 1
    else
      e2e_black "$shot" "$scale" 1 $((244 + 9 * k)) 16 8 || return 1
    fi
  done
  return 0
}

# Succeeds when row y of the chart (x 20 to 219) holds colour $2.
row_has() {
  local y=$1 want=$2 got
  while read -r got; do
    e2e_near "$got" "$want" 4 && return 0
  done < <(e2e_row "$shot" "$scale" "$y" 20 219)
  return 1
}

chart() { e2e_region "$shot" "$scale" 20 24 200 201; }
editor_time() { e2e_region "$shot" "$scale" 180 245 24 15; }

e2e_launch 1
wid=$(e2e_window) || fail "no window appeared"
scale=$(e2e_scale "$wid")
[ "$scale" -ge 1 ] || fail "window narrower than the panel"

# First start, the default drink (12:15, 20 g): its peak stays under the
# limit, so no band and an all-white curve whose highest point is at
# (56, 24); the floor line and the lines of 0.1 and 0.2 g/L in grey.
shoot_until pixel_is "$white" 56 24
for x in 40 100 219; do expect_pixel "$grey" "$x" 224 "the floor line"; done
expect_pixel "$grey" 150 158 "the 0.1 g/L line"
expect_pixel "$grey" 150 91 "the 0.2 g/L line"
expect_pixel "$grey" 188 200 "a dot of the hour line"
expect_pixel "$black" 188 201 "between the dots of the hour line"
row_has 24 "$red" && fail_shot "a band for the default drink"
rows_are 1 || fail_shot "not one list row for the default drink"
first_chart=$(chart)
first_time=$(editor_time)
time_is() { [ "$(editor_time)" = "$1" ]; }
time_is_not() { [ "$(editor_time)" != "$1" ]; }

# The time arrows change the editor's time and nothing of the chart; up
# then down is the same text again.
tap "$time_up"
shoot_until time_is_not "$first_time"
[ "$(chart)" = "$first_chart" ] || fail_shot "the time arrow changed the chart"
tap "$time_down"
shoot_until time_is "$first_time"

# Three more drinks of 10 g, 15 minutes apart, take the peak over the
# limit: the band covers row 24 of the chart, where the curve above the
# limit is black, and the list shows four rows.
tap "$add"
shoot_until rows_are 2
[ "$(chart)" != "$first_chart" ] || fail_shot "the chart did not change after an add"
tap "$add"
tap "$add"
shoot_until rows_are 4
for x in 150 200 218; do expect_pixel "$red" "$x" 24 "the band"; done
row_has 24 "$black" || fail_shot "no black curve on the band"
row_has 24 "$white" && fail_shot "a white curve above the limit"

# Deleting them gives the first chart back.
tap "$(row_delete 1)"
tap "$(row_delete 1)"
tap "$(row_delete 1)"
shoot_until rows_are 1
[ "$(chart)" = "$first_chart" ] || fail_shot "not the first chart after the deletes"

"$closer" "$wid" || fail "could not press the close button"
e2e_wait_status "$app_pid" || fail "the close button did not end the program"
[ "$e2e_status" = 0 ] || fail "exit code $e2e_status"

echo "render end to end: ok"

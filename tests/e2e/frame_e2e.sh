#!/bin/bash
# The real executable on a desktop: it opens its window, stays up until the
# window's close button ends it, lets a second start only bring it forward,
# and saves the drink log when SIGTERM ends it; a second copy and a start
# that fails still load the log and save it again.
#
#   frame_e2e.sh TIPSOGRAPH CLOSER      (exit 77: a tool is missing)
set -u
app=$1
closer=$2
. "$(dirname "$0")/lib.sh"
e2e_require
e2e_start

# A first start on an empty store, ended with the close button.
e2e_launch 1
wid=$(e2e_window) || fail "no window appeared"
e2e_first_frame "$wid" || fail "no frame on the screen"
kill -0 "$app_pid" 2> /dev/null || fail "the program ended by itself"
"$closer" "$wid" || fail "could not press the close button"
e2e_wait_status "$app_pid" || fail "the close button did not end the program"
[ "$e2e_status" = 0 ] || fail "exit code $e2e_status after the close button"
[ "$(e2e_value nbmoment)" = 1 ] || fail "nbmoment not saved"
[ "$(e2e_value data_0)" = "735/20/1" ] || fail "data_0 not saved"
[ "$(e2e_value weight)" = 70 ] || fail "weight not saved"
[ "$(e2e_value sex)" = 1 ] || fail "sex not saved"
head -n 1 "$registry" | grep -q '^Windows Registry Editor Version 5.00' || fail "not a registry file"

# A store edited by hand, with values that the program reads its own way:
# a missing field is 0, white space before a number and a plus sign are
# read past. What it saves back shows that it read them.
hand_edited_store() {
  mkdir -p "$(dirname "$registry")"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Morvel\Tipsograph]' \
    '"nbmoment"="2"' '"data_0"="600/30"' '"data_1"="630/ 40/1"' '"weight"="+55"' '"sex"=" 0"' \
    > "$registry"
}
expect_hand_edited_log_saved() {
  local log
  log=$(e2e_log | tr '\n' ' ')
  [ "$log" = "2 600/30/0 630/40/1 " ] || fail "$1 saved the log as '$log'"
  [ "$(e2e_value weight)" = 55 ] || fail "$1 saved the weight as '$(e2e_value weight)'"
  [ "$(e2e_value sex)" = 0 ] || fail "$1 saved the sex as '$(e2e_value sex)'"
}

# A second start while the first runs: one window, and the second ends
# with 0 at once, after loading the log and saving it again.
e2e_launch 2
first=$app_pid
wid=$(e2e_window) || fail "no window on the second run"
hand_edited_store
timeout 120 "$app" > "$work/second.log" 2>&1
status=$?
[ "$status" = 0 ] || fail "the second copy ended with $status"
[ "$(e2e_window_count)" = 1 ] || fail "$(e2e_window_count) windows after a second start"
kill -0 "$first" 2> /dev/null || fail "the first copy ended"
expect_hand_edited_log_saved "the second copy"

# SIGTERM ends it the normal way: the log is saved again.
rm -f "$registry"
kill -TERM "$first"
e2e_wait_status "$first" || fail "SIGTERM did not end the program"
[ "$e2e_status" = 0 ] || fail "exit code $e2e_status after SIGTERM"
[ "$(e2e_value data_0)" = "735/20/1" ] || fail "the log was not saved on SIGTERM"
[ "$(e2e_window_count)" = 0 ] || fail "a window is left"

# A start that fails (no display server to open) still loads the log and
# saves it on its way out, and ends with 0.
hand_edited_store
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 120 "$app" > "$work/nodisplay.log" 2>&1
status=$?
[ "$status" = 0 ] || fail "the start without a display ended with $status"
grep -q 'Could not open display.' "$work/nodisplay.log" || fail "no error text without a display"
expect_hand_edited_log_saved "the start without a display"

echo "frame end to end: ok"

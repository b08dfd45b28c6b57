#!/bin/bash
# The SDL2 device screen in its own Xvfb: the window carries the title and
# the icon, shows the presented frame at 1x, 2x and 3x, turns clicks into
# stylus events on the panel pixel under the pointer (letterbox included),
# keys into virtual-key codes, and the close request into the close event.
#
#   sdl_host.sh PROBE CLOSER      (exit 77: a tool is missing, skipped)
set -u
probe=$1
closer=$2

for tool in Xvfb xdpyinfo xdotool xprop xwininfo import convert; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# The display libraries SDL loads (D-Bus, the GL driver, unloaded before
# the leak check runs) keep memory to the end; the platform's own leaks are
# the unit tests' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d -t sdl-host.XXXXXX)
xvfb_pid=""
probe_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -n "${out:-}" ] && { echo "--- probe said:"; cat "$out"; echo "--- stderr:"; cat "$out.err"; }
  exit 1
}

# No display server: an ordinary failure to open, and boxes on stderr.
out="$work/nodisplay"
timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$probe" nodisplay > "$out" 2> "$out.err"
status=$?
[ "$status" = 2 ] || fail "without a display the probe ended with $status"
grep -qx "open failed" "$out" || fail "without a display the screen opened"
grep -qx "Probe: no dialog" "$out.err" || fail "the box did not reach stderr"
out=""

. "$(dirname "$0")/xvfb.sh"
xvfb_start "$work" 1280x1024x24 2> "$work/xvfb-start.log" || fail "Xvfb did not start: $(cat "$work/xvfb-start.log")"
unset TIPSOGRAPH_HOST

# The probe's lines are read in order: expect_line waits for the next one
# and fails unless it is exactly what was expected.
read_lines=0
expect_line() {
  local want=$1
  for _ in $(seq 600); do
    local got
    got=$(sed -n "$((read_lines + 1))p" "$out")
    if [ -n "$got" ]; then
      read_lines=$((read_lines + 1))
      [ "$got" = "$want" ] || fail "expected '$want', the probe said '$got'"
      return
    fi
    sleep 0.1
  done
  fail "no '$want' from the probe"
}

pixel() {  # file x y -> r,g,b
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# Within 2 a channel: the renderer may widen 5-6-5 to 8 bits its own way.
# Says what differs on stdout, and fails, when pixel x,y of file is not r,g,b.
pixel_is() {  # file x y r,g,b
  local got
  got=$(pixel "$1" "$2" "$3")
  local -a g w
  IFS=, read -r -a g <<< "$got"
  IFS=, read -r -a w <<< "$4"
  for i in 0 1 2; do
    local d=$((g[i] - w[i]))
    [ "${d#-}" -le 2 ] || { echo "pixel $2,$3 of the window is $got, expected $4"; return 1; }
  done
}

# Takes screenshots of window $1 into $2 until each "x y r,g,b" after them
# is on it: the frame asked for is on the screen, however long the machine
# takes to show it (a minute at most: only a hang takes that long).
expect_pixels() {  # wid file x y r,g,b [x y r,g,b ...]
  local wid=$1 file=$2 said="no screenshot"
  shift 2
  for _ in $(seq 600); do
    if import -window "$wid" "$file" 2> /dev/null; then
      local -a points=("$@")
      local i
      said=""
      for ((i = 0; i < ${#points[@]}; i += 3)); do
        said=$(pixel_is "$file" "${points[i]}" "${points[i + 1]}" "${points[i + 2]}") || break
      done
      [ -z "$said" ] && return 0
    fi
    sleep 0.1
  done
  fail "$said"
}

# Clicks the panel pixel px,py at window offset ox,oy and scale s.
click_panel() {  # s px py ox oy
  xdotool mousemove --window "$wid" $(($4 + $2 * $1 + $1 / 2)) $(($5 + $3 * $1 + $1 / 2)) click 1
  expect_line "down $2 $3"
  expect_line "up $2 $3"
}

# A message box is a real dialog, also with no window open. SDL falls back
# to stderr when it cannot put a dialog up; on a loaded machine that has
# been seen once in a while, so a fallback is tried again, up to 3 times.
out="$work/box"
bid=""
for attempt in 1 2 3; do
  read_lines=0
  "$probe" box > "$out" 2> "$out.err" &
  probe_pid=$!
  for _ in $(seq 600); do
    # xdotool does not see the box's name; xwininfo does.
    bid=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Probe box".*/\1/p' | head -1)
    [ -n "$bid" ] && break
    kill -0 "$probe_pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$bid" ] && break
  echo "attempt $attempt: no dialog; the probe said: $(cat "$out.err")"
  wait "$probe_pid" 2> /dev/null
  probe_pid=""
done
[ -n "$bid" ] || fail "no message box appeared"
# A key that comes before the box takes keys is lost: Return is pressed
# again until the probe says that the box closed.
for _ in $(seq 120); do
  xdotool mousemove --window "$bid" 10 10 key Return 2> /dev/null
  for _ in $(seq 5); do
    [ -n "$(sed -n "$((read_lines + 1))p" "$out")" ] && break 2
    sleep 0.1
  done
done
expect_line "box closed"
wait "$probe_pid" || fail "the box probe failed"
probe_pid=""

red=255,0,0
green=0,255,0
blue=0,0,255
black=0,0,0

for scale in 1 2 3; do
  echo "scale $scale"
  out="$work/probe.$scale"
  read_lines=0
  TIPSOGRAPH_SCALE=$scale "$probe" > "$out" 2> "$out.err" &
  probe_pid=$!
  expect_line "scale $scale"
  expect_line "ready"

  wid=$(xdotool search --name '^Tipsograph probe$' | head -1)
  [ -n "$wid" ] || fail "no window titled 'Tipsograph probe'"
  xprop -id "$wid" _NET_WM_NAME | grep -q '= "Tipsograph probe"' || fail "title: $(xprop -id "$wid" _NET_WM_NAME)"
  xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "icon: $(xprop -id "$wid" _NET_WM_ICON | head -c 200)"
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = "$((240 * scale))x$((320 * scale))" ] || fail "window is $geometry"

  shot="$work/shot.$scale.png"
  expect_pixels "$wid" "$shot" \
    $((10 * scale)) $((10 * scale)) $red \
    $((119 * scale)) $((149 * scale)) $red \
    $((100 * scale)) $((150 * scale)) $green \
    $((120 * scale - 1)) $((170 * scale - 1)) $green \
    $((120 * scale)) $((160 * scale)) $blue \
    $((240 * scale - 1)) $((320 * scale - 1)) $blue

  for point in "0 0" "10 20" "239 319" "119 150" "120 150"; do
    click_panel "$scale" $point 0 0
  done

  xdotool mousemove --window "$wid" 5 5 key a
  expect_line "keydown 65 0"
  expect_line "keyup 65 0"

  if [ "$scale" = 2 ]; then
    # Larger than the panel at 2x but not at 3x: letterboxed at 2x, centred.
    xdotool windowsize "$wid" 600 700
    expect_pixels "$wid" "$shot" 59 100 $black 60 30 $red 539 669 $blue 540 669 $black
    # A click on the letterbox is no touch: the next event is the panel's.
    xdotool mousemove --window "$wid" 30 5 click 1
    click_panel 2 10 20 60 30
    click_panel 2 239 319 60 30
  fi

  if [ "$scale" = 3 ]; then
    "$closer" "$wid" || fail "could not ask the window to close"
    expect_line "close"
  else
    xdotool key --window "$wid" Escape
    expect_line "keydown 27 0"
    expect_line "keyup 27 0"
  fi
  for _ in $(seq 600); do kill -0 "$probe_pid" 2> /dev/null || break; sleep 0.1; done
  wait "$probe_pid"
  status=$?
  probe_pid=""
  [ "$status" = 0 ] || fail "the probe ended with $status"
done
echo "SDL host: title, icon, frame, clicks, keys and close at 1x, 2x and 3x"

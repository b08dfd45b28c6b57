#!/bin/bash
# The desktop Windows form under Wine, each case in an X server and a
# Windows user profile (WINEPREFIX) of its own, all at once:
#   frames    the first frame and the frames after three tap sequences
#             equal the headless host's for the same taps (in 5-6-5, at
#             scale 1), and after the program's own close button the
#             registry holds the log the Linux program stores for those
#             taps;
#   desktop   at the default scale: an ordinary window, the frames at 2x,
#             a window of another program keeps the foreground, a second
#             start restores and raises the first window and ends, the
#             restored window shows its frame again, a larger window
#             letterboxes the panel, the window's close command ends it and
#             the values are stored;
#   calls     the header set's desktop calls, called as the program calls
#             them;
#   gdi       the kit's GDI output in a window of its own;
#   kill      the values of the taps reach the registry as they are made:
#             all of Wine ended (wineserver -k) once they are there, the
#             registry holds what the Linux program stores for those taps;
#   taskkill  taskkill without /f (the window's WM_CLOSE) ends it the
#             normal way, the values stored;
#   endsession  taps, then the user's session ends (the program is asked,
#             told, and ended the moment it has answered): it agrees, and
#             the registry holds every tap, the last among them;
#   load-*    hand-edited registry values load as on Linux: the same frame,
#             and the same values stored again at the end;
#   instance  two starts 0, 10, 30 and 50 ms apart, 5 times each: one
#             window every time, and the later start ends;
#   dpi       at 192 DPI the window is the panel at 4x (or the largest
#             whole scale that fits), its frames the headless ones at that
#             scale;
#   minimized `start /min`: the window is minimised; restored by a second
#             start, it shows its frame (the class cursor, the arrow, is
#             checked in "calls": Wine gives no process another's cursor);
#   numbers-* weight, sex and nbmoment stored as REG_DWORD or REG_QWORD: the
#             frame is the one of those numbers as text, and after a run
#             without changes every value is as the user stored it;
#   overlong  a drink's value longer than the program reads: it counts as an
#             empty drink, the drinks after it are loaded;
#   readonly  a key the user may not write: the save's failure is told in a
#             message box, the values stay;
#   resources the executable holds the icon, the images and the DPI manifest;
#   file      what Windows shows of the file: its version strings, its icon
#             at 16 to 256 px (the installer's the same), a PE header that
#             asks for Windows 10;
#   imports   the executable imports Windows system DLLs only;
#   zip, installer  the package: the zip's files, none naming a path of the
#             building machine; the installer, silent, installs for the
#             user with a Start menu entry whose program runs, and its
#             uninstaller removes all but the user's values;
#   uninstall-running  the uninstaller, silent, with the installed program
#             running: the program ends the normal way, its values stored,
#             then every file and the uninstall entry go;
#   uninstall-stubborn  with a Tipsograph window that ignores its close
#             request: the installer and the uninstaller, silent, refuse
#             (a non-zero exit code) and leave everything in place;
#   uninstall-held  a file another program holds: the uninstaller, silent,
#             fails and keeps its entry and itself; run again once the file
#             is free, it removes the rest.
#
#   windows_test.sh BUILD_WIN SCREENSHOT      (exit 77: a tool is missing)
# WINDOWS_TEST_CASES="name ..." runs those cases only.
# BUILD_WIN holds the program, the tests' programs and the package
# (make windows-package).
set -u
win=$(realpath "$1")
screenshot=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/xvfb.sh"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
for tool in Xvfb xdpyinfo xdotool import convert identify iconv unzip python3 "$wine" \
  "$wineserver" x86_64-w64-mingw32-objdump; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
export WINEDEBUG=-all
# Wine's menu builder would copy the installer's Start menu entries into the
# host's own menus (files in the home folder pointing at prefixes that are
# gone once the tests end): off in every prefix the tests make.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
unset TIPSOGRAPH_SCALE

work=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-windows.XXXXXX")
cleanup() {
  for prefix in "$work"/*/prefix "$work/template"; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$wineserver" -k 2> /dev/null
  done
  jobs -p | xargs -r kill 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The controls' middles, in panel pixels.
add=172,309
time_up=183,248
time_down=195,248
grams_up=183,269
meal=222,255
weight_up=108,6
female=22,11
close=228,12
row_edit() { echo "13,$((248 + 9 * $1))"; }
row_delete() { echo "5,$((248 + 9 * $1))"; }

# ---------------------------------------------------------------------------
# Inside a case (a subshell): $case_dir, DISPLAY and WINEPREFIX are its own.

fail() {
  echo "FAIL: $*"
  exit 1
}

# Ends the case's Wine and X server as the case's subshell ends, however.
case_end() {
  [ -n "${WINEPREFIX:-}" ] && "$wineserver" -k 2> /dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
}

# $2: the X screen, 1024x768x24 unless given.
case_start() {
  case_dir=$work/$1
  mkdir -p "$case_dir"
  trap case_end EXIT
  xvfb_start "$case_dir" "${2:-1024x768x24}" 2> "$case_dir/xvfb-start.log" ||
    fail "Xvfb did not start: $(cat "$case_dir/xvfb-start.log")"
  cp -a "$work/template" "$case_dir/prefix"
  export WINEPREFIX=$case_dir/prefix
}

# Starts the program in the background ($app_pid) and waits for its
# window ($wid). $1: the scale, or "" for the default.
launch() {
  if [ -n "$1" ]; then
    TIPSOGRAPH_SCALE=$1 "$wine" "$win/tipsograph.exe" > "$case_dir/app.log" 2>&1 &
  else
    "$wine" "$win/tipsograph.exe" > "$case_dir/app.log" 2>&1 &
  fi
  app_pid=$!
  scale=${1:-2}
  await_window
}

# Waits up to a minute for the window of the program started as $app_pid
# ($wid).
await_window() {
  wid=""
  for _ in $(seq 1200); do
    wid=$(xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    kill -0 "$app_pid" 2> /dev/null || fail "the program ended before its window appeared"
    sleep 0.05
  done
  fail "no window appeared"
}

# Clicks panel points "x,y" ... in the middle of the desktop pixels that
# show them (the panel at ox, oy in the window when those are set).
tap() {
  local point
  for point in "$@"; do
    xdotool mousemove --window "$wid" $((${ox:-0} + ${point%,*} * scale + scale / 2)) \
      $((${oy:-0} + ${point#*,} * scale + scale / 2)) click 1
    sleep 0.1
  done
}

# The headless host's frame for the taps "x,y" ... at scale $2, written to
# $1; with CONFIG set, the Linux program's settings folder for the run.
headless() {
  local out=$1 s=$2 args=() point
  shift 2
  for point in "$@"; do args+=(--tap "$point"); done
  "$screenshot" "$out" --scale "$s" "${args[@]}" ${CONFIG:+--config "$CONFIG"} ||
    fail "the headless screenshot failed"
}

# Waits up to a minute (only a hang takes that long) for the window to show
# the headless host's picture $2,
# compared in 5-6-5 (with $3, the window's picture cropped to that
# geometry first); the last picture taken is $shot. On a difference both
# pictures are kept beside the test's output.
shots=0
expect_frame() {
  local what=$1 linux_shot=$2 crop=${3:-} said="no picture taken" panel kept
  shots=$((shots + 1))
  shot=$case_dir/wine$shots.png
  panel=$shot
  [ -n "$crop" ] && panel=$case_dir/wine$shots-panel.png
  for _ in $(seq 600); do
    sleep 0.1
    import -window "$wid" "$shot" 2> /dev/null || continue
    [ -n "$crop" ] && { convert "$shot" -crop "$crop" +repage "$panel" || continue; }
    said=$(python3 "$here/same565.py" "$panel" "$linux_shot") && return 0
  done
  kept="${E2E_OUTPUT_DIR:-$PWD}/windows_test_$(basename "$case_dir")"
  cp "$panel" "$kept-wine.png" 2> /dev/null && cp "$linux_shot" "$kept-linux.png" 2> /dev/null ||
    kept="(not kept)"
  fail "$what: not the headless frame: $said (pictures: $kept-*.png)"
}

# Waits up to a minute for the program to end and checks its exit status.
ended() {
  for _ in $(seq 1200); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$app_pid" 2> /dev/null && fail "$1 did not end the program"
  wait "$app_pid"
  local status=$?
  [ "$status" = 0 ] || fail "exit status $status after $1"
}

# The values under the program's key, one `"name"="text"` line each,
# sorted: from Wine's registry, and from a Linux registry file.
wine_values() {
  "$wine" reg export 'HKCU\Software\Morvel\Tipsograph' "$case_dir/export.reg" /y > /dev/null 2>&1 ||
    return 0
  iconv -f UTF-16 -t UTF-8 "$case_dir/export.reg" | tr -d '\r' | grep '^"' | LC_ALL=C sort
}
linux_values() {
  tr -d '\r' < "$1" | grep '^"' | LC_ALL=C sort
}

# The log that values lines on stdin hold as the program loads it: the
# count, the entries it counts, the weight and the sex.
counted_log() {
  awk -F'"' '{ v[$2] = $4 }
    END { n = v["nbmoment"]; print "nbmoment " n
          for (i = 0; i < n && i < 16; i++) print "data_" i " " v["data_" i]
          print "weight " v["weight"]; print "sex " v["sex"] }'
}

# As same_values, but for the entries past the count: a log saved as it
# changes leaves there whatever a longer list of the moment held, on each
# side as its frames saw it.
same_log() {
  local wine_side linux_side
  wine_side=$(wine_values | counted_log)
  linux_side=$(linux_values "$1" | counted_log)
  [ "$wine_side" = "$linux_side" ] ||
    fail "$(printf 'stored on Windows:\n%s\non Linux:\n%s' "$wine_side" "$linux_side")"
}

same_values() {
  local wine_side linux_side
  wine_side=$(wine_values)
  linux_side=$(linux_values "$1")
  [ -n "$linux_side" ] || fail "the Linux program stored nothing"
  [ "$wine_side" = "$linux_side" ] ||
    fail "$(printf 'stored on Windows:\n%s\non Linux:\n%s' "$wine_side" "$linux_side")"
}

probe() {
  "$wine" "$win/windows_probe.exe" "$@" > "$case_dir/probe.out" 2>&1 ||
    fail "probe $*: $(cat "$case_dir/probe.out")"
}

# ---------------------------------------------------------------------------
# The cases.

case_frames() {
  case_start frames
  local sequences=(
    "$add"
    "$time_up $time_up $meal $grams_up $add"
    "$weight_up $female $(row_edit 1) $time_down $add $(row_delete 0)"
  )
  headless "$case_dir/linux0.png" 1
  launch 1
  expect_frame "the first frame" "$case_dir/linux0.png"
  local done_taps=() n=1 taps
  for taps in "${sequences[@]}"; do
    # shellcheck disable=SC2086  # one tap a word
    done_taps+=($taps)
    headless "$case_dir/linux$n.png" 1 "${done_taps[@]}"
    tap $taps
    expect_frame "after tap sequence $n" "$case_dir/linux$n.png"
    n=$((n + 1))
  done
  tap "$close"
  ended "the program's close button"
  mkdir -p "$case_dir/config"
  CONFIG=$case_dir/config headless "$case_dir/linux-end.png" 1 "${done_taps[@]}"
  same_log "$case_dir/config/tipsograph/registry.reg"
}

case_desktop() {
  case_start desktop
  headless "$case_dir/linux0.png" 2
  headless "$case_dir/linux1.png" 2 "$add"
  headless "$case_dir/linux2.png" 2 "$add" "$time_up"
  launch ""
  probe desktop 2
  expect_frame "the first frame at 2x" "$case_dir/linux0.png"
  tap "$add"
  expect_frame "after a tap at 2x" "$case_dir/linux1.png"

  probe keepfocus
  probe minimize
  # A second start brings the first copy back and ends.
  "$wine" "$win/tipsograph.exe" > "$case_dir/second.log" 2>&1 || fail "the second start failed"
  probe front
  # The kit repaints the restored window with the last frame.
  expect_frame "the restored window" "$case_dir/linux1.png"

  # A client area larger than the panel: the panel at the largest whole
  # scale that fits, centred, black around it, and taps land through the
  # same placement.
  probe resize 600 700
  ox=60 oy=30
  tap "$time_up"
  expect_frame "the letterboxed panel" "$case_dir/linux2.png" 480x640+60+30
  [ "$(convert "$shot" -fill black -draw 'rectangle 60,30 539,669' \
    -format '%[fx:maxima]' info:)" = 0 ] || fail "the margins around the panel are not black"

  probe close
  ended "the window's close command"
  mkdir -p "$case_dir/config"
  CONFIG=$case_dir/config headless "$case_dir/linux-end.png" 1 "$add" "$time_up"
  same_values "$case_dir/config/tipsograph/registry.reg"
}

# Waits up to a minute (only a hang takes that long) for Wine's registry to
# hold the values of the Linux registry file $1.
await_values() {
  local want
  want=$(linux_values "$1")
  for _ in $(seq 600); do
    [ "$(wine_values)" = "$want" ] && return 0
    sleep 0.1
  done
  same_values "$1"
}

case_kill() {
  case_start kill
  local taps=("$add" "$time_up" "$meal" "$add" "$grams_up" "$add" "$weight_up" "$female")
  mkdir -p "$case_dir/config"
  headless "$case_dir/linux0.png" 1
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1 "${taps[@]}"
  launch 1
  expect_frame "the first frame" "$case_dir/linux0.png"
  tap "${taps[@]}"
  await_values "$case_dir/config/tipsograph/registry.reg"
  "$wineserver" -k
  wait "$app_pid"
  # Read afresh from the profile's files by a new Wine.
  same_values "$case_dir/config/tipsograph/registry.reg"
}

case_taskkill() {
  case_start taskkill
  local taps=("$add" "$weight_up")
  mkdir -p "$case_dir/config"
  headless "$case_dir/linux0.png" 1
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1 "${taps[@]}"
  launch 1
  expect_frame "the first frame" "$case_dir/linux0.png"
  tap "${taps[@]}"
  expect_frame "after the taps" "$case_dir/linux.png"
  "$wine" taskkill /im tipsograph.exe > "$case_dir/taskkill.log" 2>&1 ||
    fail "taskkill: $(cat "$case_dir/taskkill.log")"
  ended "taskkill"
  same_values "$case_dir/config/tipsograph/registry.reg"
}

case_endsession() {
  case_start endsession
  local taps=("$add" "$time_up" "$add" "$weight_up" "$female" "$add")
  mkdir -p "$case_dir/config"
  headless "$case_dir/linux0.png" 1
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1 "${taps[@]}"
  launch 1
  expect_frame "the first frame" "$case_dir/linux0.png"
  probe endsession "${taps[@]}"
  wait "$app_pid"
  same_values "$case_dir/config/tipsograph/registry.reg"
}

case_gdi() {
  case_start gdi
  "$wine" "$win/windows_gdi_output_test.exe" > "$case_dir/gdi.out" 2>&1 ||
    fail "the kit's GDI output: $(cat "$case_dir/gdi.out")"
}

case_calls() {
  case_start calls
  TIPSOGRAPH_SCALE=3 "$wine" "$win/windows_desktop_test.exe" > "$case_dir/calls.out" 2>&1 ||
    fail "the header set's calls: $(cat "$case_dir/calls.out")"
}

# A registry of hand-edited values (lines of "name"="text"), loaded by the
# program on Windows and on Linux.
case_load() {
  local name=$1
  shift
  case_start "load-$name"
  local file=$case_dir/values.reg
  {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n'
    printf '%s\n' "$@"
  } > "$file"
  # Wine's reg reads a file without a byte order mark as the ANSI code
  # page: give it the text as UTF-16, as the desktop's editor writes it.
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$file"; } > "$case_dir/values16.reg"
  "$wine" reg import "$case_dir/values16.reg" > /dev/null 2>&1 || fail "reg import failed"
  mkdir -p "$case_dir/config/tipsograph"
  cp "$file" "$case_dir/config/tipsograph/registry.reg"

  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1
  launch 1
  expect_frame "the loaded log" "$case_dir/linux.png"
  tap "$close"
  ended "the program's close button"
  same_values "$case_dir/config/tipsograph/registry.reg"
}

# Seventeen entries for a count over 16.
many_entries() {
  local i
  for i in $(seq 0 16); do echo "\"data_$i\"=\"$((600 + 15 * i))/$((10 + i))/$((i % 2))\""; done
}

# Two starts 0, 10, 30 and 50 ms apart, 5 times each (20 trials): each
# time one window, the later start ends with status 0, and the one left
# closes the normal way.
case_instance() {
  case_start instance
  local delay trial a b status windows
  for delay in 0 0.01 0.03 0.05; do
    for trial in $(seq 5); do
      "$wine" "$win/tipsograph.exe" > "$case_dir/a.log" 2>&1 &
      a=$!
      sleep "$delay"
      "$wine" "$win/tipsograph.exe" > "$case_dir/b.log" 2>&1 &
      b=$!
      # Until one of them has ended, or there are two windows; only a hang
      # takes a minute.
      windows=0
      for _ in $(seq 1200); do
        kill -0 "$a" 2> /dev/null && kill -0 "$b" 2> /dev/null || break
        windows=$(xdotool search --name '^Tipsograph$' 2> /dev/null | wc -l)
        [ "$windows" -ge 2 ] && break
        sleep 0.05
      done
      [ "$windows" -ge 2 ] && fail "two windows for starts $delay s apart (trial $trial)"
      if kill -0 "$a" 2> /dev/null; then
        wait "$b"
        status=$?
        app_pid=$a
      else
        wait "$a"
        status=$?
        app_pid=$b
      fi
      [ "$status" = 0 ] || fail "the later start ended with $status ($delay s, trial $trial)"
      kill -0 "$app_pid" 2> /dev/null || fail "no copy runs ($delay s, trial $trial)"
      wid=""
      for _ in $(seq 1200); do
        wid=$(xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null | head -n 1)
        [ -n "$wid" ] && break
        sleep 0.05
      done
      [ -n "$wid" ] || fail "the copy that runs shows no window ($delay s, trial $trial)"
      windows=$(xdotool search --name '^Tipsograph$' 2> /dev/null | wc -l)
      [ "$windows" = 1 ] || fail "$windows windows ($delay s, trial $trial)"
      xdotool key --window "$wid" alt+F4 2> /dev/null
      ended "Alt+F4 ($delay s, trial $trial)"
    done
    echo "starts $delay s apart: one window in 5 trials"
  done
}

# At 192 DPI, on a screen where 4x fits.
case_dpi() {
  case_start dpi 1600x1440x24
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
    > /dev/null 2>&1 || fail "cannot set the DPI"
  "$wineserver" -w
  headless "$case_dir/linux0.png" 4
  headless "$case_dir/linux1.png" 4 "$add" "$time_up"
  launch ""
  scale=4
  probe desktop 4
  expect_frame "the first frame at 192 DPI" "$case_dir/linux0.png"
  tap "$add" "$time_up"
  expect_frame "after taps at 192 DPI" "$case_dir/linux1.png"
  probe close
  ended "the window's close command"
}

# Started minimised from the command line, as a shortcut set to start
# minimised does.
case_minimized() {
  case_start minimized
  headless "$case_dir/linux0.png" 1
  TIPSOGRAPH_SCALE=1 "$wine" start /wait /min /unix "$win/tipsograph.exe" \
    > "$case_dir/app.log" 2>&1 &
  app_pid=$!
  scale=1
  for _ in $(seq 600); do
    "$wine" "$win/windows_probe.exe" count > "$case_dir/count.out" 2>&1
    [ "$(tr -d '\r' < "$case_dir/count.out")" = 1 ] && break
    kill -0 "$app_pid" 2> /dev/null || fail "the program ended before its window appeared"
    sleep 0.1
  done
  probe minimized
  # A second start brings it back.
  "$wine" "$win/tipsograph.exe" > "$case_dir/second.log" 2>&1 || fail "the second start failed"
  probe front
  wid=$(xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null | head -n 1)
  [ -n "$wid" ] || fail "the restored window is not shown"
  expect_frame "the restored window" "$case_dir/linux0.png"
  probe close
  ended "the window's close command"
}

# Wine's registry as the program's key holds it, one line per value in the
# export format (numbers as dword: or hex(b):), sorted.
wine_export() {
  "$wine" reg export 'HKCU\Software\Morvel\Tipsograph' "$case_dir/export.reg" /y > /dev/null 2>&1 ||
    return 0
  iconv -f UTF-16 -t UTF-8 "$case_dir/export.reg" | tr -d '\r' | grep '^"' | LC_ALL=C sort
}

# The person and the count stored as numbers of type $1 (REG_DWORD or
# REG_QWORD), the drinks as texts: shown as the same numbers as text are
# on Linux, and kept as the user stored them by a run without changes.
case_numbers() {
  local type=$1
  case_start "numbers-$type"
  local key='HKCU\Software\Morvel\Tipsograph' name value
  for name in nbmoment:3 weight:60 sex:0; do
    "$wine" reg add "$key" /v "${name%:*}" /t "$type" /d "${name#*:}" /f > /dev/null 2>&1 ||
      fail "reg add ${name%:*} failed"
  done
  for value in data_0:615/20/1 data_1:700/12/0 data_2:730/30/1; do
    "$wine" reg add "$key" /v "${value%:*}" /d "${value#*:}" /f > /dev/null 2>&1 ||
      fail "reg add ${value%:*} failed"
  done
  local before
  before=$(wine_export)
  mkdir -p "$case_dir/config/tipsograph"
  printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Morvel\Tipsograph]' '"nbmoment"="3"' '"weight"="60"' \
    '"sex"="0"' '"data_0"="615/20/1"' '"data_1"="700/12/0"' '"data_2"="730/30/1"' \
    > "$case_dir/config/tipsograph/registry.reg"
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1
  launch 1
  expect_frame "the log of numbers as $type" "$case_dir/linux.png"
  tap "$close"
  ended "the program's close button"
  local after
  after=$(wine_export)
  [ "$after" = "$before" ] ||
    fail "$(printf 'stored by the user:\n%s\nafter the run:\n%s' "$before" "$after")"
}

# data_1 longer than the 256 bytes the program reads: an empty drink on
# Windows, as an empty value is on Linux, and the drink after it loaded.
case_overlong() {
  case_start overlong
  local key='HKCU\Software\Morvel\Tipsograph' long
  long=$(printf '700/12/0%0300d' 0)
  "$wine" reg add "$key" /v nbmoment /d 3 /f > /dev/null 2>&1 &&
    "$wine" reg add "$key" /v data_0 /d 615/20/1 /f > /dev/null 2>&1 &&
    "$wine" reg add "$key" /v data_1 /d "$long" /f > /dev/null 2>&1 &&
    "$wine" reg add "$key" /v data_2 /d 730/30/1 /f > /dev/null 2>&1 || fail "reg add failed"
  mkdir -p "$case_dir/config/tipsograph"
  printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Morvel\Tipsograph]' '"nbmoment"="3"' '"data_0"="615/20/1"' \
    '"data_1"=""' '"data_2"="730/30/1"' > "$case_dir/config/tipsograph/registry.reg"
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1
  launch 1
  expect_frame "the log with an over-long drink" "$case_dir/linux.png"
  tap "$close"
  ended "the program's close button"
  same_values "$case_dir/config/tipsograph/registry.reg"
}

# The user may read the key but not write it: the exit save fails, a box
# says so, and the program ends once it is answered, the values as they were.
case_readonly() {
  case_start readonly
  "$wine" reg add 'HKCU\Software\Morvel\Tipsograph' /v weight /d 82 /f > /dev/null 2>&1 ||
    fail "reg add failed"
  probe denywrite
  local before
  before=$(wine_export)
  launch 1
  tap "$weight_up"
  tap "$close"
  probe box
  grep -q 'HKEY_CURRENT_USER' "$case_dir/probe.out" || fail "the box names no key"
  ended "the box's OK"
  [ "$(wine_export)" = "$before" ] || fail "the values changed"
}

# The icon, the images and the manifest, read from the executable.
case_resources() {
  case_start resources
  local r=$here/../../resources
  probe resources "Z:${win//\//\\}\\tipsograph.exe" "$(stat -c %s "$r/background.gif")" \
    "$(stat -c %s "$r/sprites.gif")" "$(stat -c %s "$r/font.gif")"
}

# The zip holds the program, its README and the licence text; the program
# in it is the one built.
case_zip() {
  local zip=("$win"/Tipsograph-*-windows-x64.zip)
  [ -f "${zip[0]}" ] || fail "no zip"
  mkdir -p "$work/zip" && (cd "$work/zip" && unzip -q "${zip[0]}") || fail "cannot unpack the zip"
  [ "$(cd "$work/zip" && ls | sort | tr '\n' ' ')" = "LICENSE.txt README.txt tipsograph.exe " ] ||
    fail "the zip holds: $(cd "$work/zip" && ls | tr '\n' ' ')"
  cmp -s "$work/zip/tipsograph.exe" "$win/tipsograph.exe" || fail "not the built program"
  grep -q $'\r$' "$work/zip/README.txt" || fail "the README has no Windows line ends"
  # A path of the building machine means nothing to a Windows user.
  local text
  for text in README.txt LICENSE.txt; do
    grep -nE '(^|[^[:alnum:]])/(usr|home|tmp|root|etc|opt|var|work|build)(/|[^[:alnum:]]|$)' \
      "$work/zip/$text" && fail "$text names a path of the building machine"
  done
  return 0
}

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tipsograph'

# The installer, silent, in the case's profile: sets $setup, $folder (the
# installed folder) and $lnk (the Start menu entry).
install_silently() {
  setup=("$win"/Tipsograph-*-setup.exe)
  [ -f "${setup[0]}" ] || fail "no installer"
  "$wine" "${setup[0]}" /S > "$case_dir/setup.log" 2>&1 || fail "the installer failed"
  local users=$WINEPREFIX/drive_c/users
  local found=("$users"/*/AppData/Local/Programs/Tipsograph)
  local link=("$users"/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/Tipsograph.lnk)
  folder=${found[0]} lnk=${link[0]}
  [ -d "$folder" ] || fail "nothing installed in the user's programs folder"
  [ "$(cd "$folder" && ls | sort | tr '\n' ' ')" = \
    "LICENSE.txt README.txt tipsograph.exe uninstall.exe " ] ||
    fail "installed: $(cd "$folder" && ls | tr '\n' ' ')"
  [ -f "$lnk" ] || fail "no Start menu entry"
  "$wine" reg query "$uninstall_key" > /dev/null 2>&1 || fail "no uninstall entry"
}

# Waits up to a minute for the uninstaller's copy of itself (it returns at
# once) to remove the folder and the Start menu entry, then checks that
# all of it went.
uninstalled() {
  for _ in $(seq 600); do
    [ -e "$folder" ] || [ -e "$lnk" ] || break
    sleep 0.1
  done
  [ -e "$folder" ] && fail "the uninstaller left $(ls "$folder" | tr '\n' ' ')"
  [ -e "$lnk" ] && fail "the uninstaller left the Start menu entry"
  "$wine" reg query "$uninstall_key" > /dev/null 2>&1 &&
    fail "the uninstaller left its uninstall entry"
  return 0
}

# The installer, silent: the program from the Start menu's target runs
# (and ends by Alt+F4, saving its values); the uninstaller removes
# everything but the user's values.
case_installer() {
  case_start installer
  install_silently
  probe shortcut "Z:${lnk//\//\\}"
  local target
  target=$(tr -d '\r' < "$case_dir/probe.out")
  case "$target" in
    *'\AppData\Local\Programs\Tipsograph\tipsograph.exe') ;;
    *) fail "the Start menu entry starts $target" ;;
  esac
  TIPSOGRAPH_SCALE=1 "$wine" "$target" > "$case_dir/app.log" 2>&1 &
  app_pid=$!
  scale=1
  await_window
  headless "$case_dir/linux.png" 1
  expect_frame "the installed program's first frame" "$case_dir/linux.png"
  # Alt+F4 is the window's close command too.
  xdotool key --window "$wid" alt+F4 2> /dev/null
  ended "Alt+F4"
  local values
  values=$(wine_values)
  [ -n "$values" ] || fail "the installed program stored nothing"

  "$wine" "$folder/uninstall.exe" /S > "$case_dir/uninstall.log" 2>&1 ||
    fail "the uninstaller failed"
  uninstalled
  [ "$(wine_values)" = "$values" ] || fail "the uninstaller changed the user's values"
}

# The installed program runs, with taps made, when the uninstaller starts:
# it is asked to close and ends by itself (status 0), its values stored as
# the Linux program stores them, and then everything goes.
case_uninstall_running() {
  case_start uninstall-running
  install_silently
  local taps=("$add" "$weight_up")
  mkdir -p "$case_dir/config"
  headless "$case_dir/linux0.png" 1
  CONFIG=$case_dir/config headless "$case_dir/linux.png" 1 "${taps[@]}"
  TIPSOGRAPH_SCALE=1 "$wine" "$folder/tipsograph.exe" > "$case_dir/app.log" 2>&1 &
  app_pid=$!
  scale=1
  await_window
  expect_frame "the installed program's first frame" "$case_dir/linux0.png"
  tap "${taps[@]}"
  expect_frame "after the taps" "$case_dir/linux.png"
  # The installed uninstaller shows the program's icon.
  [ "$(file_info "$folder/uninstall.exe" | grep '^icon ')" = \
    "$(file_info "$win/tipsograph.exe" | grep '^icon ')" ] ||
    fail "the uninstaller's icon is not the program's"
  "$wine" "$folder/uninstall.exe" /S > "$case_dir/uninstall.log" 2>&1 ||
    fail "the uninstaller failed"
  ended "the uninstaller's close request"
  uninstalled
  same_values "$case_dir/config/tipsograph/registry.reg"
}

# The listing of the installed folder with each file's checksum, and the
# uninstall entry's values.
installed_state() {
  (cd "$folder" && md5sum -- *)
  md5sum "$lnk" | cut -d' ' -f1
  "$wine" reg query "$uninstall_key" 2> /dev/null | tr -d '\r'
}

# A Tipsograph window that ignores its close request: the installer and the
# uninstaller (run in place, so that its exit code is its own) each wait
# for it, give up, say so by their exit code and change nothing; the window
# is still there.
case_uninstall_stubborn() {
  case_start uninstall-stubborn
  install_silently
  local before status location
  before=$(installed_state)
  "$wine" "$win/windows_stubborn_window.exe" > "$case_dir/stubborn.log" 2>&1 &
  app_pid=$!
  await_window
  "$wine" "${setup[0]}" /S > "$case_dir/setup-again.log" 2>&1
  status=$?
  [ "$status" != 0 ] || fail "the installer went on with the program running"
  [ "$(installed_state)" = "$before" ] || fail "the refused installer changed the installation"
  location=$(installed_location)
  [ -n "$location" ] || fail "no InstallLocation in the uninstall entry"
  "$wine" "$folder/uninstall.exe" /S "_?=$location" > "$case_dir/uninstall.log" 2>&1
  status=$?
  [ "$status" != 0 ] || fail "the uninstaller reported success with the program running"
  [ "$(installed_state)" = "$before" ] || fail "the refused uninstaller removed something"
  kill -0 "$app_pid" 2> /dev/null || fail "the stand-in window's process ended"
  [ -n "$(xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null)" ] ||
    fail "the stand-in window is gone"
}

# The installed README held open by another program: the uninstaller
# removes what it can, fails, and keeps the uninstall entry and itself, so
# that it can be run again; once the file is free, that run removes the
# rest.
case_uninstall_held() {
  case_start uninstall-held
  install_silently
  local location status holder
  location=$(installed_location)
  "$wine" "$win/windows_hold_file.exe" "$location\\README.txt" > "$case_dir/hold.log" 2>&1 &
  holder=$!
  for _ in $(seq 600); do
    grep -q held "$case_dir/hold.log" && break
    kill -0 "$holder" 2> /dev/null || fail "the file was not held: $(cat "$case_dir/hold.log")"
    sleep 0.1
  done
  "$wine" "$folder/uninstall.exe" /S "_?=$location" > "$case_dir/uninstall.log" 2>&1
  status=$?
  [ "$status" != 0 ] || fail "the uninstaller reported success with a file left"
  [ -f "$folder/README.txt" ] || fail "the held file went"
  [ -f "$folder/uninstall.exe" ] || fail "the uninstaller removed itself with a file left"
  "$wine" reg query "$uninstall_key" > /dev/null 2>&1 ||
    fail "the uninstaller removed its entry with a file left"
  # Ended as Windows ends a process: its handles go with it.
  "$wine" taskkill /f /im windows_hold_file.exe > /dev/null 2>&1 || fail "taskkill /f failed"
  wait "$holder"
  "$wine" "$folder/uninstall.exe" /S > "$case_dir/uninstall-again.log" 2>&1 ||
    fail "the second uninstall failed"
  uninstalled
}

# The folder the installer recorded in its uninstall entry, as Windows
# names it.
installed_location() {
  "$wine" reg query "$uninstall_key" /v InstallLocation | tr -d '\r' |
    sed -n 's/^ *InstallLocation *REG_SZ *//p'
}

# What Windows shows of the executable $1 (see file_info.cpp).
file_info() {
  "$wine" "$win/windows_file_info.exe" "Z:${1//\//\\}" 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# The version strings and icons Windows shows of the program and its
# installer, and the Windows version the program's header asks for.
case_file() {
  case_start file
  local version
  version=$(sed -n 's/^project(Tipsograph VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
  [ -n "$version" ] || fail "no project version read"
  file_info "$win/tipsograph.exe" > "$case_dir/program.txt" 2>&1 ||
    fail "the program's file: $(cat "$case_dir/program.txt")"
  local want
  want=$(printf '%s\n' CompanyName=Morvel FileDescription=Tipsograph "FileVersion=$version" \
    ProductName=Tipsograph "ProductVersion=$version")
  [ "$(grep -v '^icon ' "$case_dir/program.txt")" = "$want" ] ||
    fail "the version strings: $(cat "$case_dir/program.txt")"
  [ "$(awk '/^icon /{ printf "%s ", $2 }' "$case_dir/program.txt")" = \
    "16 32 48 64 128 256 " ] || fail "the icon's sizes: $(grep '^icon' "$case_dir/program.txt")"
  local setup=("$win"/Tipsograph-*-setup.exe)
  file_info "${setup[0]}" > "$case_dir/setup.txt" 2>&1 ||
    fail "the installer's file: $(cat "$case_dir/setup.txt")"
  [ "$(grep '^icon ' "$case_dir/setup.txt")" = "$(grep '^icon ' "$case_dir/program.txt")" ] ||
    fail "the installer's icon is not the program's: $(grep '^icon' "$case_dir/setup.txt")"
  local header
  header=$(x86_64-w64-mingw32-objdump -p "$win/tipsograph.exe" |
    awk '$1 ~ /^M(aj|in)orSubsystemVersion$/ { printf "%s %s ", $1, $2 }')
  [ "$header" = "MajorSubsystemVersion 10 MinorSubsystemVersion 0 " ] ||
    fail "the PE header asks for: $header"
}

case_imports() {
  local dlls
  dlls=$(x86_64-w64-mingw32-objdump -p "$win/tipsograph.exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'a-z' 'A-Z' | sort)
  [ -n "$dlls" ] || fail "no imports read"
  local dll
  for dll in $dlls; do
    case "$dll" in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
      *) fail "imports $dll" ;;
    esac
  done
}

# ---------------------------------------------------------------------------

start=$(date +%s)
# One Windows user profile, made once and copied for each case.
(unset DISPLAY; WINEPREFIX=$work/template "$wine" wineboot -i > "$work/wineboot.log" 2>&1) ||
  { echo "FAIL: wineboot"; cat "$work/wineboot.log"; exit 1; }
WINEPREFIX=$work/template "$wineserver" -w

names=()
run() {
  local name=$1
  shift
  [ -n "${WINDOWS_TEST_CASES:-}" ] && [[ " $WINDOWS_TEST_CASES " != *" $name "* ]] && return
  names+=("$name")
  ("$@") > "$work/$name.out" 2>&1 &
  eval "pid_${name//-/_}=$!"
}
run frames case_frames
run desktop case_desktop
run calls case_calls
run gdi case_gdi
run kill case_kill
run endsession case_endsession
run taskkill case_taskkill
run imports case_imports
run instance case_instance
run dpi case_dpi
run minimized case_minimized
run numbers-dword case_numbers REG_DWORD
run numbers-qword case_numbers REG_QWORD
run overlong case_overlong
run readonly case_readonly
run resources case_resources
run zip case_zip
run installer case_installer
run uninstall-running case_uninstall_running
run uninstall-stubborn case_uninstall_stubborn
run uninstall-held case_uninstall_held
run file case_file
run load-junk case_load junk '"nbmoment"="4 drinks"' '"data_0"="12:15"' '"data_1"="700/x/1"' \
  '"data_2"="615/12/1 and more"' '"data_3"="630/10/0/9"' '"weight"="82kg"' '"sex"="0 "'
run load-signs case_load signs '"nbmoment"="+3"' '"data_0"="-30/-4/-1"' '"data_1"="+600/+10/+1"' \
  '"data_2"="2147483648/1/1"' '"weight"="-5"' '"sex"="2"'
run load-missing case_load missing '"nbmoment"="4"' '"data_0"="600/10"' '"data_1"="615"' \
  '"data_2"=""' '"data_3"="700//1"' '"weight"="heavy"'
run load-over16 case_load over16 '"nbmoment"="20"' $(many_entries) '"weight"="80"' '"sex"="0"'
run load-negative case_load negative '"nbmoment"="-2"' '"data_0"="600/10/1"' '"weight"="90"' \
  '"sex"="1"'
# Characters beyond the single-byte range: each is read as '?', on Windows
# as on Linux, and the number before it stands. (The desktop runtime's own
# conversion would stop there and leave the rest of the previous entry in
# the buffer: data_1 would read as 615/20/1.)
run load-wide case_load wide '"nbmoment"="3"' '"data_0"="615/20/1"' '"data_1"="6ā"' \
  '"data_2"="7ā5/20/1"' '"weight"="8١"' '"sex"="0"'

failed=0
for name in "${names[@]}"; do
  pid_var=pid_${name//-/_}
  if wait "${!pid_var}"; then
    echo "ok    $name"
  else
    echo "FAIL  $name"
    sed 's/^/      /' "$work/$name.out"
    failed=1
  fi
done
echo "windows tests: $(($(date +%s) - start)) s"
exit $failed

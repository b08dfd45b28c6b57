# Shared by the end-to-end scripts that run the real executable in its own
# X server. Source it; it sets up a private configuration and runtime
# folder, starts Xvfb and cleans everything up on exit.
#
# After `e2e_start`: DISPLAY, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and $work are
# set; $registry is the registry file the program writes. The screen's depth
# is $e2e_depth (24 unless set before).

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

e2e_require() {
  for tool in Xvfb xdpyinfo xdotool import convert "$@"; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

e2e_pids=()
e2e_cleanup() {
  for pid in "${e2e_pids[@]}"; do kill -9 "$pid" 2> /dev/null; done
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

e2e_start() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  export XDG_CONFIG_HOME="$work/config"
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_CONFIG_HOME"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  registry="$XDG_CONFIG_HOME/tipsograph/registry.reg"
  # The program is the device program: the SDL window, never headless.
  unset TIPSOGRAPH_HOST
  # Leaks inside the X and SDL libraries are not ours to report here.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

  xvfb_start "$work" "1024x900x${e2e_depth:-24}" 2> "$work/xvfb-start.log" ||
    fail "Xvfb did not start: $(cat "$work/xvfb-start.log")"
}

# Starts the program in the background; its pid is in $app_pid.
e2e_launch() {
  "$app" > "$work/app$1.log" 2>&1 &
  app_pid=$!
  e2e_pids+=("$app_pid")
}

# Prints the id of the visible window titled exactly "Tipsograph".
e2e_window() {
  for _ in $(seq 1200); do
    local ids
    ids=$(xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null | head -n 1)
    [ -n "$ids" ] && { echo "$ids"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits until window $1 shows the program's first frame (anything but
# black), up to a minute: only a hang takes that long.
e2e_first_frame() {
  for _ in $(seq 600); do
    import -window "$1" "$work/first-frame.png" 2> /dev/null &&
      [ "$(convert "$work/first-frame.png" -format '%[fx:maxima.r+maxima.g+maxima.b > 0 ? 1 : 0]' \
        info:)" = 1 ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_window_count() {
  xdotool search --onlyvisible --name '^Tipsograph$' 2> /dev/null | wc -l
}

# The window's scale: its width over the panel's 240 pixels.
e2e_scale() {
  local width
  width=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  echo $((width / 240))
}

# Clicks the panel pixel (x, y) of window $1 at scale $2 (the middle of the
# desktop pixels that show it).
e2e_tap() {
  local wid=$1 scale=$2 x=$3 y=$4
  xdotool mousemove --window "$wid" $((x * scale + scale / 2)) $((y * scale + scale / 2)) click 1
  sleep 0.15
}

# Saves the window's contents as PNG.
e2e_shot() {
  import -window "$1" "$2" 2> /dev/null || fail "could not take a screenshot"
}

# The colour of panel pixel (x, y) of a screenshot at scale s, as
# "r,g,b" in 0..255.
e2e_pixel() {
  local file=$1 scale=$2 x=$3 y=$4
  convert "$file" -format "%[fx:int(255*p{$((x * scale + scale / 2)),$((y * scale + scale / 2))}.r)],%[fx:int(255*p{$((x * scale + scale / 2)),$((y * scale + scale / 2))}.g)],%[fx:int(255*p{$((x * scale + scale / 2)),$((y * scale + scale / 2))}.b)]" info:
}

# The text of a value in the registry file ("" when absent).
e2e_value() {
  [ -f "$registry" ] || return 0
  sed -n "s/^\"$1\"=\"\(.*\)\"\r\{0,1\}$/\1/p" "$registry" | head -n 1
}

# The drink log as the registry file holds it: the count, then the entries
# that it counts, one line each ("3", "750/10/0", ...).
e2e_log() {
  local count
  count=$(e2e_value nbmoment)
  echo "$count"
  case "$count" in '' | *[!0-9]*) return 0 ;; esac
  for ((i = 0; i < count; i++)); do e2e_value "data_$i"; done
}

# The names of the data_N values in the registry file, sorted.
e2e_entry_names() {
  [ -f "$registry" ] || return 0
  sed -n 's/^"\(data_[0-9]*\)"=.*/\1/p' "$registry" | sort -V
}

# Succeeds when colours "r,g,b" $1 and $2 differ by at most $3 in each
# channel.
e2e_near() {
  local a b tolerance=$3
  IFS=, read -r -a a <<< "$1"
  IFS=, read -r -a b <<< "$2"
  for c in 0 1 2; do
    local d=$((a[c] - b[c]))
    ((d < 0)) && d=$((-d))
    ((d <= tolerance)) || return 1
  done
}

# A checksum of the panel rectangle (x, y, width, height) of a screenshot
# at scale s: equal sums, equal pixels.
e2e_region() {
  local file=$1 scale=$2 x=$3 y=$4 w=$5 h=$6
  convert "$file" -crop "$((w * scale))x$((h * scale))+$((x * scale))+$((y * scale))" +repage \
    -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# Waits up to a minute (only a hang takes that long) for child process $1 to end and leaves its exit code in
# $e2e_status; fails while it still runs. Call it in the script's own shell:
# a `$(...)` subshell cannot collect the status of the parent's child.
e2e_wait_status() {
  local pid=$1
  for _ in $(seq 1200); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2> /dev/null && return 1
  wait "$pid"
  e2e_status=$?
}

# The colours of the panel pixels x0 to x1 of row y of a screenshot at
# scale s, as "r,g,b" one per line, left to right.
e2e_row() {
  local file=$1 scale=$2 y=$3 x0=$4 x1=$5
  local w=$((x1 - x0 + 1))
  convert "$file" -crop "$((w * scale))x1+$((x0 * scale))+$((y * scale + scale / 2))" +repage \
    -sample "${w}x1!" -depth 8 txt:- |
    sed -n 's/.*#\([0-9A-Fa-f]\{2\}\)\([0-9A-Fa-f]\{2\}\)\([0-9A-Fa-f]\{2\}\).*/\1 \2 \3/p' |
    while read -r r g b; do echo "$((16#$r)),$((16#$g)),$((16#$b))"; done
}

# Succeeds when the panel rectangle (x, y, width, height) of a screenshot
# at scale s is black throughout.
e2e_black() {
  local file=$1 scale=$2 x=$3 y=$4 w=$5 h=$6
  [ "$(convert "$file" -crop "$((w * scale))x$((h * scale))+$((x * scale))+$((y * scale))" \
    +repage -format '%[fx:maxima.r+maxima.g+maxima.b > 0 ? 1 : 0]' info:)" = 0 ]
}

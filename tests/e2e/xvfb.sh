# Starts a private Xvfb that is known to answer. Source it, then call
#   xvfb_start WORK_DIR GEOMETRY      (for instance 1024x900x24)
# It sets DISPLAY and xvfb_pid, or prints why no display could be had and
# returns 1. Several scripts may start their servers at the same moment:
# each picks a free display itself, and one that loses a race for a number
# (or starts but never answers) is replaced by another. The server never
# resets: by default it does whenever its last client leaves, and a
# program connecting at that moment (the next run of a test) is refused.

xvfb_start() {
  local work=$1 geometry=$2 try
  # X keeps its sockets here, world-writable and sticky. On a fresh machine
  # the folder does not exist yet, and servers starting together would each
  # try to make it.
  if [ ! -d /tmp/.X11-unix ]; then
    mkdir -p /tmp/.X11-unix 2> /dev/null
    chmod 1777 /tmp/.X11-unix 2> /dev/null
  fi
  for try in 1 2 3 4 5; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    local display="" _
    for _ in $(seq 200); do
      [ -s "$work/display" ] && { display=$(head -n 1 "$work/display"); break; }
      kill -0 "$xvfb_pid" 2> /dev/null || break
      sleep 0.05
    done
    if [ -n "$display" ]; then
      for _ in $(seq 100); do
        if xdpyinfo -display ":$display" > /dev/null 2>&1; then
          export DISPLAY=":$display"
          return 0
        fi
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.1
      done
    fi
    echo "Xvfb attempt $try gave no display that answers:" >&2
    sed 's/^/  /' "$work/xvfb.log" >&2
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
    xvfb_pid=""
  done
  echo "no X display after 5 attempts" >&2
  return 1
}

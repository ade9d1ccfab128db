# Shared by the window tests (sourced): a private Xvfb display, the programs' window, and
# the clean-up of everything started. Set before sourcing: bin (the build's bin folder).
# Xvfb_screen0 in $work is the screen as an XWD file (see xwd_box.py).

for tool in Xvfb xdotool xwininfo python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_display WxH: a black-rooted Xvfb screen on a free display number.
start_display() {
  local n
  for n in $(seq 90 130); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
  done
  Xvfb "$display" -screen 0 "$1x24" -br -fbdir "$work" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "FAIL: Xvfb did not start"
  exit 1
}

# start_window_manager: openbox on the display, awaited until it manages the screen.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 100 ||
    { echo "FAIL: the window manager did not start"; exit 1; }
}

window() { xdotool search --name '^draftstation$' 2>/dev/null | head -n 1; }
wait_for() {  # command, tenths of a second
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
# The window's inside on the screen: "X Y W H".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width/ {w = $2} /Height/ {h = $2} END {print x, y, w, h}'
}
# The digest of a window's picture on the screen (it changes when the program draws).
picture_hash() { read -r -a _box <<<"$(geometry "$1")"; python3 "$here/xwd_region.py" "$work/Xvfb_screen0" "${_box[@]}" hash; }
# Waits, up to tenths of a second, until the window's picture differs from a digest.
wait_change() {  # window, digest, tenths
  local _
  for _ in $(seq "$3"); do
    [[ $(picture_hash "$1") != "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}
# Waits until the window's picture has held still for a second (the program is idle
# again), up to tenths of a second.
wait_still() {  # window, tenths
  local last now held=0
  last=$(picture_hash "$1")
  for _ in $(seq "$2"); do
    sleep 0.1
    now=$(picture_hash "$1")
    if [[ $now == "$last" ]]; then
      held=$((held + 1))
      ((held >= 10)) && return 0
    else
      held=0
      last=$now
    fi
  done
  return 1
}

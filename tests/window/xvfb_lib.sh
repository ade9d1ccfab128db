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

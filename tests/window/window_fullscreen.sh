#!/usr/bin/env bash
# F11 under a window manager, or on a bare X server with none: full screen shows the
# picture letterboxed on the whole screen, and F11 again gives the window back with the
# picture filling it, as before.
# Usage: window_fullscreen.sh BIN_DIR [openbox|none]
set -euo pipefail
bin=$1
manager=${2:-openbox}
here=$(cd "$(dirname "$0")" && pwd)
if [[ $manager == openbox ]] && ! command -v openbox >/dev/null; then
  echo "SKIP: openbox is not installed"
  exit 77
fi
source "$here/xvfb_lib.sh"

# A 16:9 screen, so that the 4:3 picture has black bars left and right: 960 x 720 at 160.
start_display 1280x720
if [[ $manager == openbox ]]; then start_window_manager; fi

mkdir -p "$work/data"
"$bin/blocktool" new "$work/block"
HOME=$work DS_DATA=$work/data DS_SCALE=1 DS_SOUND=0 DS_BLOCK=$work/block \
  DS_MACHINE=window timeout 60 "$bin/MAIN" >"$work/main.log" 2>&1 &
pids+=($!)
wait_for '[[ -n $(window) ]]' 100 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
win=$(window)
# The pointer stays over the picture in both modes, where it cannot widen the box.
xdotool mousemove 640 360

box() { python3 "$here/xwd_box.py" "$work/Xvfb_screen0" "$@"; }
# Whether two boxes agree within a pixel on every side (scaling rounds either way).
near() {
  local a=($1) b=($2) i
  ((${#a[@]} == 4 && ${#b[@]} == 4)) || return 1
  for i in 0 1 2 3; do ((a[i] - b[i] <= 1 && b[i] - a[i] <= 1)) || return 1; done
}
# Waits until the window has the size and the picture's box settles where expected.
expect() {  # label, window size "W H", box expected (in the window's inside), region args
  local label=$1 size=$2 want=$3 got=""
  shift 3
  for _ in $(seq 50); do
    read -r _ _ w h <<<"$(geometry "$win")"
    got=$(box "$@")
    [[ "$w $h" == "$size" ]] && near "$got" "$want" && return 0
    sleep 0.1
  done
  echo "FAIL: $label: window ${w}x$h (want ${size/ /x}), picture box $got (want $want)"
  cat "$work/main.log"
  exit 1
}

wait_for '[[ $(box $(geometry "$win")) != none ]]' 100 || { echo "FAIL: nothing drawn"; exit 1; }
sleep 0.5
read -r left top right bottom <<<"$(box $(geometry "$win"))"
# The window is the 4:3 area itself: the picture's box fills its width.
if ((left > 4 || right < 636)); then
  echo "FAIL: the windowed picture spans $left..$right of 640"
  exit 1
fi
windowed="$left $top $right $bottom"
# Full screen: the same picture 1.5 times as large, 160 pixels in from the left.
full="$((160 + left * 3 / 2)) $((top * 3 / 2)) $((160 + right * 3 / 2)) $((bottom * 3 / 2))"
for round in 1 2; do
  xdotool key --window "$win" F11
  expect "full screen ($round)" "1280 720" "$full"
  xdotool key --window "$win" F11
  expect "back in the window ($round)" "640 480" "$windowed" $(geometry "$win")
done
kill -0 "${pids[-1]}" || { echo "FAIL: MAIN ended"; cat "$work/main.log"; exit 1; }
echo "full screen letterboxed and back, twice (window manager: $manager)"

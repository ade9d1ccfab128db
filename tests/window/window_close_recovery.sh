#!/usr/bin/env bash
# A closed window loses nothing: MAIN in a real window (under Xvfb and openbox) gets three
# points with xdotool's keys, the window is closed with the window manager's Alt+F4, and
# the next start (headless, on the same data folder) offers the drawing and brings back
# exactly those three points with "Y".
# Usage: window_close_recovery.sh BIN_DIR
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v openbox >/dev/null; then
  echo "SKIP: openbox is not installed"
  exit 77
fi
source "$here/xvfb_lib.sh"

start_display 1024x768
start_window_manager

mkdir -p "$work/data" "$work/config"
export HOME=$work XDG_CONFIG_HOME=$work/config DS_DATA=$work/data DS_SOUND=0
export SDL_AUDIODRIVER=dummy
DS_MACHINE=window timeout 300 "$bin/MAIN" >"$work/main.log" 2>&1 &
main_pid=$!
pids+=("$main_pid")
wait_for '[[ -n $(window) ]]' 100 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
win=$(window)
wait_still "$win" 600 || { echo "FAIL: the editor's screen did not settle"; exit 1; }
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
# Caps Lock is on in the editor: "l" is LINES. Each key is awaited on the screen.
for key in l Right Right Right Right l Up Up Up Up l; do
  shown=$(picture_hash "$win")
  xdotool key --window "$win" "$key"
  wait_change "$win" "$shown" 600 || { echo "FAIL: key $key changed nothing"; exit 1; }
done
wait_still "$win" 600 || { echo "FAIL: the screen did not settle"; exit 1; }
# The window manager's close: the window's close request, as the close button sends it.
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
xdotool key alt+F4
wait_for '! kill -0 "$main_pid" 2>/dev/null' 600 ||
  { echo "FAIL: MAIN did not end when its window was closed"; exit 1; }
status=0
wait "$main_pid" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: MAIN exited $status"; cat "$work/main.log"; exit 1; }
[[ -e $work/data/.draftstation-session ]] || { echo "FAIL: no session record"; exit 1; }

mkdir -p "$work/out"
printf 'snap offer\ntype Y\nkey Enter\nsnap back\n' >"$work/back.keys"
DS_MACHINE=headless DS_KEYS=$work/back.keys DS_OUT=$work/out timeout 60 "$bin/MAIN" \
  >>"$work/main.log" 2>&1 || { echo "FAIL: the next start failed"; cat "$work/main.log"; exit 1; }
sed -n 9p "$work/out/offer.txt" | grep -q "THE LAST SESSION DID NOT END" ||
  { echo "FAIL: no offer"; cat "$work/out/offer.txt"; exit 1; }
python3 - "$work/out/back.json" <<'PY' || exit 1
import json, sys
d = json.load(open(sys.argv[1]))
got = (d["M"], d["X"][1:4], d["Y"][1:4])
want = (3, [5, 6, 6], [3.75, 3.75, 4.75])
if got != want:
    print("FAIL: recovered", got, "want", want)
    sys.exit(1)
PY
echo "closed window: the three points came back"

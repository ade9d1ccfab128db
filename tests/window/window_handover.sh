#!/usr/bin/env bash
# The window stays open across a hand-over: MAIN in a real window (under Xvfb) starts the
# outside program ARROWS from the ADOP menu, ARROWS changes the shared block, and MAIN
# comes back in the same window, in the ADOP menu, with every change it made.
# Usage: window_handover.sh BIN_DIR OUTSIDE_DIR
set -euo pipefail
bin=$1
outside=$2
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
main_pid=""
cleanup() {
  [[ -n $main_pid ]] && kill "$main_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/progs" "$work/data"
cat >"$work/progs/ARROWS" <<SCRIPT
#!/bin/sh
"$outside/CHANGER" && : >"$work/arrows-ran"
SCRIPT
chmod +x "$work/progs/ARROWS"

for n in $(seq 90 130); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display DS_DATA=$work/data DS_PROGRAM_PATH=$work/progs DS_SOUND=0
export SDL_AUDIODRIVER=dummy DS_MACHINE=window
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$bin/blocktool" new "$work/block"
DS_BLOCK=$work/block "$bin/MAIN" >"$work/main.log" 2>&1 &
main_pid=$!

window() { xdotool search --name '^draftstation$' 2>/dev/null | head -n 1; }
wait_for() {  # command, tenths of a second
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
wait_for '[[ -n $(window) ]]' 100 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
before=$(window)
sleep 0.5
# Caps Lock is on in the editor: the plain letter keys give capitals.
for key in F6 d y Return; do
  xdotool key --window "$before" "$key"
  sleep 0.3
done
wait_for '[[ -e $work/arrows-ran ]]' 150 || { echo "FAIL: ARROWS did not run"; cat "$work/main.log"; exit 1; }
sleep 1
after=$(window)
kill -0 "$main_pid" || { echo "FAIL: MAIN ended after the hand-over"; cat "$work/main.log"; exit 1; }
if [[ $before != "$after" ]]; then
  echo "FAIL: the window changed across the hand-over ($before, then $after)"
  exit 1
fi
kill -TERM "$main_pid"
status=0
wait "$main_pid" || status=$?
main_pid=""
[[ $status -eq 0 ]] || { echo "FAIL: MAIN exited $status"; cat "$work/main.log"; exit 1; }

dump=$("$bin/blocktool" dump "$work/block")
check() {  # python expression over the dump d
  python3 -c "import json,sys; d=json.load(sys.stdin); sys.exit(0 if ($1) else 1)" <<<"$dump" ||
    { echo "FAIL: $1"; exit 1; }
}
check 'd["X"][1] == 3.25'
check 'd["SY"][2] == -7'
check 'd["PLOTTXT"][46] == "outside"'
check 'd["MENU"] == 7'
echo "window kept, block changes kept"

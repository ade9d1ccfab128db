#!/usr/bin/env bash
# The window stays open across a hand-over: MAIN in a real window (under Xvfb) starts the
# outside program HUSK from the ADOP menu, HUSK changes the shared block, and MAIN
# comes back in the same window, in the menu HUSK left (CHANGER's RESUMESEL 6: MISC), with
# every change it made.
# Usage: window_handover.sh BIN_DIR OUTSIDE_DIR
set -euo pipefail
bin=$1
outside=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"

mkdir -p "$work/progs" "$work/data"
cat >"$work/progs/HUSK" <<SCRIPT
#!/bin/sh
"$outside/CHANGER" && : >"$work/husk-ran"
SCRIPT
chmod +x "$work/progs/HUSK"

start_display 1024x768
export DS_DATA=$work/data DS_PROGRAM_PATH=$work/progs DS_SOUND=0
export SDL_AUDIODRIVER=dummy DS_MACHINE=window

"$bin/blocktool" new "$work/block"
DS_BLOCK=$work/block "$bin/MAIN" >"$work/main.log" 2>&1 &
main_pid=$!
pids+=("$main_pid")
wait_for '[[ -n $(window) ]]' 100 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
before=$(window)
wait_still "$before" 600 || { echo "FAIL: the editor's screen did not settle"; exit 1; }
# Caps Lock is on in the editor: the plain letter keys give capitals. SURE? Y, then
# SAVE DWG? N. Each key is awaited on the screen, however slow a loaded machine is.
for key in F6 s y Return n Return; do
  shown=$(picture_hash "$before")
  xdotool key --window "$before" "$key"
  [[ -e $work/husk-ran ]] && break
  wait_change "$before" "$shown" 600 || [[ -e $work/husk-ran ]] ||
    { echo "FAIL: key $key changed nothing"; cat "$work/main.log"; exit 1; }
done
wait_for '[[ -e $work/husk-ran ]]' 600 || { echo "FAIL: HUSK did not run"; cat "$work/main.log"; exit 1; }
# MAIN draws its menu again after the hand-over and then waits for a key.
wait_still "$before" 600 || { echo "FAIL: the screen did not settle after the hand-over"; exit 1; }
after=$(window)
kill -0 "$main_pid" || { echo "FAIL: MAIN ended after the hand-over"; cat "$work/main.log"; exit 1; }
if [[ $before != "$after" ]]; then
  echo "FAIL: the window changed across the hand-over ($before, then $after)"
  exit 1
fi
kill -TERM "$main_pid"
status=0
wait "$main_pid" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: MAIN exited $status"; cat "$work/main.log"; exit 1; }

dump=$("$bin/blocktool" dump "$work/block")
check() {  # python expression over the dump d
  python3 -c "import json,sys; d=json.load(sys.stdin); sys.exit(0 if ($1) else 1)" <<<"$dump" ||
    { echo "FAIL: $1"; exit 1; }
}
check 'd["X"][1] == 3.25'
check 'd["SY"][2] == -7'
check 'd["PLOTTXT"][46] == "outside"'
check 'd["MENU"] == 6'
echo "window kept, block changes kept"

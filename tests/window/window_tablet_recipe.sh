#!/usr/bin/env bash
# The recipe of docs/tablets.md, its lines run as written on a fresh install (an empty home,
# no settings file, a clone whose build/ is this build) under Xvfb: the virtual tablet's
# window is the puck, TRACER is calibrated on two clicks, left clicks trace a rectangle and
# a right click stores a point, and the points MAIN gets back lie where the puck was, in
# user units. Every click is a quick one (press and release at once). With DS_SHOTS set,
# the screen at each step is kept there as a PNG.
# Under the openbox window manager keys go to the editor as a user's do, by giving it the
# focus first, so the click on the tablet's window after them is the one that gives the
# tablet the focus; on a bare X server they are sent to the editor's window.
# Usage: window_tablet_recipe.sh SOURCE_DIR BIN_DIR [none|openbox]
set -euo pipefail
src=$1
bin=$2
manager=${3:-none}
here=$(cd "$(dirname "$0")" && pwd)
if [[ $manager == openbox ]] && ! command -v openbox >/dev/null; then
  echo "SKIP: openbox is not installed"
  exit 77
fi
source "$here/xvfb_lib.sh"

# The recipe: the first indented block after "To digitise by hand".
recipe=$(awk '/^To digitise by hand/ {on = 1; next} on && /^    / {print substr($0, 5); got = 1; next}
  on && got {exit}' "$src/docs/tablets.md")
[[ $recipe == *virtual_tablet*MAIN* ]] || { echo "FAIL: no recipe in docs/tablets.md"; exit 1; }

# A fresh install: nothing of the user's, no DS_ settings, the clone's build/ is this build.
shots=${DS_SHOTS:-}
clone=$work/clone
mkdir -p "$clone" "$work/home"
ln -s "$(cd "$bin/.." && pwd)" "$clone/build"
while read -r name; do unset "$name"; done < <(compgen -e | grep '^DS_' || true)
unset XDG_CONFIG_HOME XDG_DATA_HOME
export HOME=$work/home SDL_AUDIODRIVER=dummy
data=$HOME/.local/share/draftstation

start_display 1920x1080
if [[ $manager == openbox ]]; then start_window_manager; fi
printf '%s\n' "$recipe" >"$work/recipe.sh"
# The recipe's shell and what it starts form one process group under timeout, ended as a
# whole when its time is up or the test ends. The bound is generous: on a loaded machine
# every step's settling takes its time, and the test's own limit is the one that counts.
(cd "$clone" && exec timeout 500 bash "$work/recipe.sh") >"$work/recipe.log" 2>&1 &
group=$!
end_group() { kill -TERM -- "-$group" 2>/dev/null || true; cleanup; }
trap end_group EXIT
fail() { echo "FAIL: $1"; cat "$work/recipe.log"; exit 1; }

tablet_window() { xdotool search --name '^virtual tablet' 2>/dev/null | head -n 1; }
wait_for '[[ -n $(window) && -n $(tablet_window) ]]' 150 || fail "no windows"
main=$(window)
tablet=$(tablet_window)
# Side by side, as a user would drag them: the editor at the left, the tablet right of it.
read -r _ _ main_w _ <<<"$(geometry "$main")"
xdotool windowmove "$main" 0 0 windowmove "$tablet" $((main_w + 20)) 0
apart() {
  local mx mw tx
  read -r mx _ mw _ <<<"$(geometry "$main")"
  read -r tx _ _ _ <<<"$(geometry "$tablet")"
  ((mx < 20 && tx >= mx + mw))
}
wait_for apart 50 || fail "the windows did not move apart"

picture() {
  local box
  read -r -a box <<<"$(geometry "$main")"
  python3 "$here/xwd_region.py" "$work/Xvfb_screen0" "${box[@]}" "$@"
}
shot_no=0
shot() {
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  shot_no=$((shot_no + 1))
  python3 "$here/xwd_region.py" "$work/Xvfb_screen0" 0 0 1920 1080 png \
    "$shots/$(printf %02d "$shot_no")-$1.png"
}
# Waits for the editor's picture to change from `before` and then to hold still.
settle() {  # label
  local now last
  wait_for '[[ $(picture hash) != "$before" ]]' 100 || fail "$1: the screen did not change"
  last=$(picture hash)
  for _ in $(seq 50); do
    sleep 0.2
    now=$(picture hash)
    [[ $now == "$last" ]] && { shot "$1"; return 0; }
    last=$now
  done
  fail "$1: the screen did not settle"
}
keys() {  # label, keys...: typed into the editor, each awaited on the screen
  local label=$1 key
  shift
  for key in "$@"; do
    before=$(picture hash)
    if [[ $manager == openbox ]]; then
      xdotool windowactivate --sync "$main" key "$key"
    else
      xdotool key --window "$main" "$key"
    fi
    settle "$label-$key"
  done
  typed=1
}
# A click of the puck at (x, y) inches on the tablet's window (50 pixels an inch, 9 high).
click() {  # label, button, x, y
  before=$(picture hash)
  xdotool mousemove --window "$tablet" $(($3 * 50)) $(((9 - $4) * 50))
  settle "$1-move"
  before=$(picture hash)
  # After keys the editor has the focus: this click is the one that gives it to the tablet.
  if [[ $manager == openbox && $typed == 1 ]]; then
    [[ $(xdotool getwindowfocus) != "$tablet" ]] || fail "$1: the tablet has the focus already"
  fi
  typed=0
  xdotool click "$2"
  settle "$1-click"
}

# shellcheck disable=SC2034 # read by settle's awaited condition
before=""
typed=0
settle start
keys io F4
keys tracer d y Return
keys device d
keys instructions Return
click lower-left 1 1 1
keys lower-left-x 0 Return
keys lower-left-y 0 Return
click upper-right 1 9 7
keys upper-right-x 1 0 0 Return
keys upper-right-y 6 0 Return
# A rectangle of line points, then a single point in it: quick clicks only.
corner=0
for xy in "3 3" "7 3" "7 6" "3 6" "3 3"; do
  corner=$((corner + 1))
  read -r x y <<<"$xy"
  click "line-$corner" 1 "$x" "$y"
done
click point 3 5 4
keys quit q y
# The points handed back, written by MISC F (FREEZE) into the data folder: the rectangle,
# a break and the single point, in user units of the corners (0, 0) and (100, 60).
keys freeze F5 f
wait_for '[[ -s $data/FREEZE1.DAT ]]' 100 || fail "no FREEZE1.DAT in $data"
python3 - "$data/FREEZE1.DAT" <<'PY' || fail "FREEZE1.DAT holds other points"
import sys
lines = [line.strip() for line in open(sys.argv[1]).read().splitlines()]
points = [tuple(float(v) for v in line.split(",")) for line in lines[:lines.index("END,END")]]
want = [(25, 20), (75, 20), (75, 50), (25, 50), (25, 20), (999990, 999990), (50, 30)]
print("points handed back:", points)
sys.exit(0 if points == want else 1)
PY
echo "the recipe captured the rectangle and the point"

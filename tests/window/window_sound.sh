#!/usr/bin/env bash
# Without a sound device the window opens with one line saying that sound is off, and
# none of the sound library's own error messages.
# Usage: window_sound.sh BIN_DIR
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"

start_display 1024x768
mkdir -p "$work/data"
: >"$work/no-cards.conf"
# The ALSA driver with a configuration that knows no card: a machine without a sound card.
HOME=$work DS_DATA=$work/data DS_MACHINE=window SDL_AUDIODRIVER=alsa \
  ALSA_CONFIG_PATH=$work/no-cards.conf timeout 60 "$bin/MAIN" >"$work/main.log" 2>&1 &
pids+=($!)
wait_for '[[ -n $(window) ]]' 600 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
# The line is said as the window's machine opens, before the editor draws: its first
# screen drawn and still means nothing more is coming.
wait_still "$(window)" 600 || { echo "FAIL: the editor's screen did not settle"; exit 1; }
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" || true
want="sound is off: no sound device was found"
if [[ $(cat "$work/main.log") != "$want" ]]; then
  echo "FAIL: the terminal showed, instead of one line \"$want\":"
  cat "$work/main.log"
  exit 1
fi
echo "one line: $want"

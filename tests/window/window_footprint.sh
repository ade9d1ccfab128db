#!/usr/bin/env bash
# The window's footprint under Xvfb, read from /proc: resident memory and threads of MAIN
# waiting in its editor, and (given IDLE_S > 0) the share of a core it takes while idle.
# Fails above 40 MB, 4 threads or 3 % of a core.
# Usage: window_footprint.sh BIN_DIR [IDLE_S] [SCALE]
set -euo pipefail
bin=$1
idle_s=${2:-0}
scale=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_lib.sh"

start_display 1920x1080
mkdir -p "$work/data"
"$bin/blocktool" new "$work/block"
HOME=$work DS_DATA=$work/data DS_SCALE=$scale DS_SOUND=${DS_SOUND:-0} DS_BLOCK=$work/block \
  DS_MACHINE=window timeout 120 "$bin/MAIN" >"$work/main.log" 2>&1 &
pids+=($!)
wait_for '[[ -n $(window) ]]' 100 || { echo "FAIL: no window"; cat "$work/main.log"; exit 1; }
# timeout's child is MAIN itself.
main=$(pgrep -P "${pids[-1]}" -x MAIN || true)
[[ -n $main ]] || { echo "FAIL: MAIN is not running"; cat "$work/main.log"; exit 1; }
# The editor has drawn its screen once the window shows more than black.
wait_for '[[ $(python3 "$here/xwd_box.py" "$work/Xvfb_screen0") != none ]]' 100 ||
  { echo "FAIL: nothing drawn"; exit 1; }
# The editor waits for a key once its picture holds still.
wait_still "$(window)" 600 || { echo "FAIL: the editor's screen did not settle"; exit 1; }

field() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$main/status"; }
rss_kb=$(field VmRSS)
threads=$(field Threads)
fail=0
echo "MAIN in a window (scale $scale): resident $((rss_kb / 1024)) MB ($rss_kb kB), $threads threads"
((rss_kb <= 40 * 1024)) || { echo "FAIL: more than 40 MB resident"; fail=1; }
((threads <= 4)) || { echo "FAIL: more than 4 threads"; fail=1; }

if ((idle_s > 0)); then
  # utime + stime (fields 14 and 15 of /proc/PID/stat, after the name in parentheses).
  cpu_ticks() { sed 's/.*) //' "/proc/$main/stat" | awk '{print $12 + $13}'; }
  hz=$(getconf CLK_TCK)
  t0=$(cpu_ticks)
  sleep "$idle_s"
  t1=$(cpu_ticks)
  pct=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_s" 'BEGIN {printf "%.2f", 100 * d / hz / s}')
  echo "idle for $idle_s s: $((t1 - t0)) ticks of $hz a second, $pct % of a core"
  awk -v p="$pct" 'BEGIN {exit !(p < 3)}' || { echo "FAIL: idle takes 3 % of a core or more"; fail=1; }
fi
kill -0 "${pids[-1]}" || { echo "FAIL: MAIN ended"; cat "$work/main.log"; exit 1; }
exit "$fail"

#!/usr/bin/env bash
# Compares the program's read, write, FAIRE and redraw of one 32,000-entry drawing with
# numpy, pandas, scipy and cairo on the same file and segments, pinned to one core, and
# prints medians and ratios. Not part of the tests. Installs the peers if they are missing.
#   DS_BUILD_DIR   build folder with bench/peers_bench (default: build/)
#   DS_PEER_CPU    the core to pin to (default: 1)
#   DS_PEER_REPS   repetitions (default: 7)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DS_BUILD_DIR:-$here/build}
cpu=${DS_PEER_CPU:-1}
reps=${DS_PEER_REPS:-7}

# Debian's own interpreter: the peers come as its packages.
python=/usr/bin/python3
if ! "$python" -c 'import numpy, pandas, scipy, cairo' 2>/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    python3-numpy python3-pandas python3-scipy python3-cairo >/dev/null
fi
if [[ ! -x $build/bench/peers_bench ]]; then
  DS_BUILD_DIR=$build DS_TARGETS=peers_bench "$here/scripts/build.sh" RelWithDebInfo
fi

work=$(mktemp -d /tmp/ds-peers-XXXXXX)
trap 'rm -rf "$work"' EXIT
DS_PEER_DIR=$work taskset -c "$cpu" "$build/bench/peers_bench" \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json >/dev/null
DS_PEER_DIR=$work DS_PEER_REPS=$reps taskset -c "$cpu" "$python" - <<'PY'
import json, os, statistics, timeit

import cairo
import numpy as np
import pandas as pd
from scipy.interpolate import CubicHermiteSpline

work = os.environ["DS_PEER_DIR"]
reps = int(os.environ["DS_PEER_REPS"])
path = os.path.join(work, "DRAWING.DAT")
BRK = 999990.0
ENTRIES = 32000

with open(os.path.join(work, "ours.json")) as f:
    ours = {b["name"]: b["real_time"] for b in json.load(f)["benchmarks"]
            if b.get("aggregate_name") == "median"}  # milliseconds


def median_ms(fn, number=3):
    return 1e3 * statistics.median(timeit.repeat(fn, number=number, repeat=reps)) / number


rows = []


def row(work_name, our_key, peer_name, peer_ms):
    our_ms = ours[our_key]
    rows.append((work_name, our_ms, peer_name, peer_ms, peer_ms / our_ms))


# Read: the point lines of the same file (the end, limits and frame lines follow them).
row("read", "BM_PeerRead_median", "numpy.loadtxt",
    median_ms(lambda: np.loadtxt(path, delimiter=",", max_rows=ENTRIES, dtype=np.float32), 1))
row("read", "BM_PeerRead_median", "pandas.read_csv",
    median_ms(lambda: pd.read_csv(path, header=None, nrows=ENTRIES, dtype=np.float32)))

xy = np.loadtxt(path, delimiter=",", max_rows=ENTRIES, dtype=np.float32)
out = os.path.join(work, "SAVED.DAT")
row("write", "BM_PeerWrite_median", "numpy.savetxt",
    median_ms(lambda: np.savetxt(out, xy, fmt="%.7g", delimiter=",", newline="\r\n"), 1))

# FAIRE: the first 16,000 entries, each polyline through a cubic Hermite spline with the
# same tangents (central differences, the ends mirrored), 3 samples per interval.
half = xy[: ENTRIES // 2].astype(np.float64)
polylines = []
start = 0
for k in range(len(half) + 1):
    if k == len(half) or half[k, 0] >= BRK:
        if k - start >= 3:
            polylines.append(half[start:k])
        start = k + 1


def smooth():
    for p in polylines:
        n = len(p)
        t = np.zeros_like(p)
        t[1:-1] = (p[2:] - p[:-2]) * 0.5
        t[0] = 2 * (p[1] - p[0]) - t[1]
        t[-1] = 2 * (p[-1] - p[-2]) - t[-2]
        s = np.arange(n, dtype=np.float64)
        CubicHermiteSpline(s, p, t)(np.linspace(0, n - 1, 2 * (n - 1) + 1))


row("FAIRE", "BM_PeerFaire_median", "scipy CubicHermiteSpline", median_ms(smooth))

# Redraw: the same segments in screen pixels, one pixel wide, without antialiasing.
scale_x, scale_y = 527 / 10.0, 349 / 7.5
segments = []
start = 0
for k in range(ENTRIES + 1):
    if k == ENTRIES or xy[k, 0] >= BRK:
        if k > start:
            pts = xy[start:k].astype(np.float64)
            segments.append(list(zip(np.rint(pts[:, 0] * scale_x),
                                     np.rint(349 - pts[:, 1] * scale_y))))
        start = k + 1
surface = cairo.ImageSurface(cairo.FORMAT_A8, 640, 350)


def redraw():
    cr = cairo.Context(surface)
    cr.set_operator(cairo.OPERATOR_CLEAR)
    cr.paint()
    cr.set_operator(cairo.OPERATOR_OVER)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    cr.set_line_width(1)
    for poly in segments:
        cr.move_to(poly[0][0] + 0.5, poly[0][1] + 0.5)
        for x, y in poly[1:]:
            cr.line_to(x + 0.5, y + 0.5)
        cr.stroke()
    surface.flush()


row("redraw", "BM_PeerRedraw_median", "cairo, no antialiasing", median_ms(redraw))

print(f"{'work':8} {'ours ms':>9}  {'peer':28} {'peer ms':>9}  {'peer/ours':>9}")
for work_name, our_ms, peer, peer_ms, ratio in rows:
    print(f"{work_name:8} {our_ms:9.3f}  {peer:28} {peer_ms:9.3f}  {ratio:9.2f}")
print(f"medians of {reps} runs, one core; FAIRE puts "
      f"{sum(2 * (len(p) - 1) + 1 for p in polylines)} curve points (break records aside) "
      f"on {ENTRIES // 2} entries")
PY

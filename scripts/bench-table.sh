#!/usr/bin/env bash
# Runs every paired benchmark (a program path beside its floor) and dsconvert's DXF and
# SVG writers on one pinned core and prints the table of docs/performance.md: medians,
# ratios, the build type, the core and the machine's load before and after. Not part of
# the tests.
#   DS_BUILD_DIR   build folder with bench/ (default: build/)
#   DS_BENCH_CPU   the core to pin to (default: 2)
#   DS_BENCH_REPS  repetitions (default: 7)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DS_BUILD_DIR:-$here/build}
cpu=${DS_BENCH_CPU:-2}
reps=${DS_BENCH_REPS:-7}
benches=(plot_buffer data_files search redraw faire convert)
for b in "${benches[@]}"; do
  [[ -x $build/bench/${b}_bench ]] || { echo "no $build/bench/${b}_bench: build first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ds-bench-table-XXXXXX)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run() {  # bench, filter
  taskset -c "$cpu" "$build/bench/$1_bench" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_filter="$2" \
    --benchmark_out="$work/$1.json" --benchmark_out_format=json >/dev/null 2>&1
}
run plot_buffer 'BM_BufferPolyline'
run data_files 'BM_(Write|Read)PointDataFile'
run search 'BM_NearestScan'
run redraw 'BM_RedrawInsideLimits'
run faire 'BM_SmoothVsFloor'
run convert 'BM_DatTo(Svg|Dxf)$'
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
model=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)
DS_WORK=$work DS_REPS=$reps DS_CPU=$cpu DS_TYPE=$build_type DS_MODEL=$model \
  DS_LOAD_BEFORE=$load_before DS_LOAD_AFTER=$load_after DS_CORES=$(nproc) python3 - <<'PY'
import json, os

work = os.environ["DS_WORK"]


def medians(bench):
    with open(os.path.join(work, bench + ".json")) as f:
        rows = json.load(f)["benchmarks"]
    return {r["run_name"].split("/")[0]: r for r in rows if r.get("aggregate_name") == "median"}


def ms(r, key="real_time"):
    v = r[key]
    unit = r.get("time_unit", "ns")
    return v * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit] if key == "real_time" else v


def text(v):
    return f"{v:.3g}" if v < 100 else f"{v:.0f}"


rows = [
    ("plot buffer, HPGL", "plot_buffer", "BM_BufferPolyline"),
    ("write a point data file", "data_files", "BM_WritePointDataFile"),
    ("read a point data file", "data_files", "BM_ReadPointDataFile"),
    ("nearest-point scan", "search", "BM_NearestScan"),
    ("drawing pass, screen only", "redraw", "BM_RedrawInsideLimits"),
    ("FAIRE, 16,000 → 28,000 entries", "faire", "BM_SmoothVsFloor"),
]
print(f"{os.environ['DS_TYPE']} build; core {os.environ['DS_CPU']} of {os.environ['DS_CORES']} "
      f"({os.environ['DS_MODEL']}), pinned with taskset; medians of {os.environ['DS_REPS']} "
      f"repetitions; load average {os.environ['DS_LOAD_BEFORE']} before, "
      f"{os.environ['DS_LOAD_AFTER']} after.")
print()
print("| work, 32,000 points | program | floor | ratio | goal | note |")
print("|---|---|---|---|---|---|")
for name, bench, key in rows:
    r = medians(bench)[key]
    label = r.get("label", "")
    print(f"| {name} | {text(ms(r))} ms | {text(r['floor_ms'])} ms | {r['ratio']:.2f} | ≤ 1.3 | "
          f"{label} |")
c = medians("convert")
dxf, svg = ms(c["BM_DatToDxf"]), ms(c["BM_DatToSvg"])
print(f"| DAT → DXF beside DAT → SVG | {text(dxf)} ms | {text(svg)} ms | {dxf / svg:.2f} | ≤ 2 | "
      "both written and synced by dsconvert |")
PY

#!/usr/bin/env bash
# The headless demo: BENDER's cold start types docs/examples/demo.keys (lines, a box, a
# circle and an arc; the drawing written, read back and plotted) on a data folder of its
# own, and this says where the screen pictures, the data file and the plot file are.
# Usage: demo.sh BIN_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$1
out=$2
mkdir -p "$out/data"
rm -f "$out"/*.png "$out"/*.txt "$out"/*.json "$out"/*.tones "$out/data/DEMO.DAT" \
  "$out/demo.plt" "$out/demo-plot.png"
# The defaults of a fresh installation, whatever the user's own settings are.
env -u DS_BLOCK -u DS_PLATFORM_FILE -u DS_PROGRAM_PATH DS_CONFIG="$out/no-such-config.toml" \
  DS_MACHINE=headless DS_KEYS="$here/docs/examples/demo.keys" DS_OUT="$out" \
  DS_DATA="$out/data" DS_LPT1="$out/demo.plt" "$bin/BENDER"
echo "The screen at each step: $out/*.png (the text rows in $out/*.txt)"
echo "The drawing's data file: $out/data/DEMO.DAT"
echo "The plot file (HPGL):    $out/demo.plt"
if command -v hp2xx >/dev/null; then
  hp2xx -q -m png -f "$out/demo-plot.png" "$out/demo.plt" >/dev/null 2>&1 &&
    echo "The plot as a picture:   $out/demo-plot.png"
fi

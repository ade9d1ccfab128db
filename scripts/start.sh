#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation through BENDER.
# Without a display it says so and runs the headless demo instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
DS_TARGETS="draftstation blocktool virtual_plotter" "$here/scripts/build.sh" RelWithDebInfo
bin="$here/build/bin"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${DS_MACHINE:-}" != headless ]]; then
  out=${DS_OUT:-$here/build/demo}
  mkdir -p "$out"
  echo "No display found: running the headless demo; its screens go to $out"
  DS_MACHINE=headless DS_KEYS="$here/docs/examples/demo.keys" DS_OUT="$out" "$bin/BENDER"
  echo "Done: look at $out/*.png and $out/*.txt"
  exit 0
fi
exec "$bin/BENDER"

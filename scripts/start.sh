#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation through BENDER.
# Without a display it says so and runs the headless demo instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
DS_TARGETS="programs" "$here/scripts/build.sh" RelWithDebInfo
bin="$here/build/bin"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${DS_MACHINE:-}" != headless ]]; then
  out=${DS_OUT:-$here/build/demo}
  echo "No display found: running the headless demo (docs/examples/demo.keys) into $out"
  exec "$here/scripts/demo.sh" "$bin" "$out"
fi
exec "$bin/BENDER"

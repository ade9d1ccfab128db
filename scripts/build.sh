#!/usr/bin/env bash
# Configures and builds into build/ (or $DS_BUILD_DIR) with the given build type.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DS_BUILD_DIR:-$here/build}
type=${1:-RelWithDebInfo}
shift || true
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

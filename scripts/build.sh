#!/usr/bin/env bash
# Configures and builds into build/ (or $DS_BUILD_DIR) with the given build type; with
# DS_TARGETS set, only those targets.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DS_BUILD_DIR:-$here/build}
type=${1:-RelWithDebInfo}
shift || true
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
targets=()
for t in ${DS_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# Installs what is missing, builds, checks format and clang-tidy, and runs every test: the
# normal build with all tests, then the unit tests again under AddressSanitizer and UBSan,
# then short runs of the fuzz targets.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
jobs=$(nproc)
DS_BUILD_DIR="$here/build" "$here/scripts/build.sh" RelWithDebInfo -DDS_WERROR=ON
"$here/scripts/check-style.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure --parallel "$jobs" --timeout 600
DS_BUILD_DIR="$here/build-asan" "$here/scripts/build.sh" Debug -DDS_WERROR=ON -DDS_SANITIZE=ON -DDS_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure --parallel "$jobs" --timeout 900 -L unit
# Short fuzz runs with clang's libFuzzer, each seeded from its fixtures; skipped without clang.
if command -v clang++ >/dev/null; then
  fuzz="$here/build-fuzz"
  CC=clang CXX=clang++ DS_BUILD_DIR="$fuzz" DS_TARGETS="block_fuzz point_fuzz blocktool" \
    "$here/scripts/build.sh" RelWithDebInfo -DDS_WERROR=ON -DDS_BENCH=OFF
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  mkdir "$corpus/block" "$corpus/point"
  "$fuzz/bin/blocktool" new "$corpus/block/seed.blk" >/dev/null
  cp "$here"/tests/fuzz/point_seeds/* "$corpus/point/"
  for target in block point; do
    timeout 120 "$fuzz/bin/${target}_fuzz" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 \
      "$corpus/$target"
  done
fi

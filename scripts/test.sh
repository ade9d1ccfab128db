#!/usr/bin/env bash
# Installs what is missing, builds, checks format and clang-tidy, and runs every test: the
# normal build with all tests, then the unit tests again under AddressSanitizer and UBSan.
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
# A short bounded run of the tablet record fuzzer (clang only has libFuzzer).
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ DS_BUILD_DIR="$here/build-fuzz" DS_TARGETS=tablet_fuzz \
    "$here/scripts/build.sh" Debug -DDS_BENCH=OFF
  corpus=$(mktemp -d)
  printf '\x01123,456,1' >"$corpus/f2"
  printf '\x05D001234005678' >"$corpus/f1"
  "$here/build-fuzz/bin/tablet_fuzz" -max_total_time=20 -timeout=5 "$corpus"
  rm -rf "$corpus"
fi

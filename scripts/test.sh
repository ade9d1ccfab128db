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

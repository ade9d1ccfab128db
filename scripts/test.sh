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
# A short run of the key-script parser's libFuzzer target (clang only) on the test
# fixtures' scripts; docs/testing.md has the figures of a long run.
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDS_BENCH=OFF >/dev/null
cmake --build "$here/build-fuzz" --parallel "$jobs" --target key_script_fuzz
corpus=$(mktemp -d)
cp "$here"/tests/fuzz/key_script_seeds/* "$here"/docs/examples/*.keys "$corpus"
if ! "$here/build-fuzz/bin/key_script_fuzz" -max_total_time=20 -max_len=512 "$corpus" \
  >"$corpus/log" 2>&1; then
  cat "$corpus/log"
  exit 1
fi
tail -n 1 "$corpus/log"
rm -rf "$corpus"

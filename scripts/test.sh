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
DS_BUILD_DIR="$here/build-asan" DS_TARGETS=unit_tests "$here/scripts/build.sh" Debug -DDS_WERROR=ON -DDS_SANITIZE=ON -DDS_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure --parallel "$jobs" --timeout 900 -L unit
# Short runs of the libFuzzer targets (clang builds), each seeded from its test fixtures;
# docs/testing.md has the figures of long runs.
fuzz="$here/build-fuzz"
CC=clang CXX=clang++ DS_BUILD_DIR="$fuzz" DS_TARGETS="block_fuzz point_fuzz key_script_fuzz tablet_fuzz dxf_fuzz plot_fuzz blocktool" \
  "$here/scripts/build.sh" RelWithDebInfo -DDS_WERROR=ON -DDS_BENCH=OFF
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir "$corpus/block" "$corpus/point" "$corpus/key_script" "$corpus/tablet" "$corpus/dxf" "$corpus/plot"
"$fuzz/bin/blocktool" new "$corpus/block/seed.blk" >/dev/null
cp "$here"/tests/fuzz/point_seeds/* "$corpus/point/"
cp "$here"/tests/fuzz/key_script_seeds/* "$here"/docs/examples/*.keys "$corpus/key_script/"
cp "$here"/tests/fuzz/tablet_seeds/* "$corpus/tablet/"
cp "$here"/tests/fuzz/dxf_seeds/* "$corpus/dxf/"
cp "$here"/tests/fuzz/plot_seeds/* "$corpus/plot/"
# The converter's readers get shorter runs: scripts/fuzz-dsconvert.sh is their long trial.
declare -A fuzz_options=([block]="" [point]="" [key_script]="-max_len=512" [tablet]="-max_len=128"
  [dxf]="-max_len=4096" [plot]="-max_len=2048")
declare -A fuzz_seconds=([block]=20 [point]=20 [key_script]=20 [tablet]=20 [dxf]=10 [plot]=10)
for target in block point key_script tablet dxf plot; do
  # shellcheck disable=SC2086
  if ! timeout 120 "$fuzz/bin/${target}_fuzz" -max_total_time="${fuzz_seconds[$target]}" -timeout=10 -rss_limit_mb=2048 \
    ${fuzz_options[$target]} "$corpus/$target" >"$corpus/$target.log" 2>&1; then
    cat "$corpus/$target.log"
    exit 1
  fi
  echo "${target}_fuzz: $(tail -n 1 "$corpus/$target.log")"
done

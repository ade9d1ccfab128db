#!/usr/bin/env bash
# The format and lint gate: every C++ file as .clang-format shapes it, and clang-tidy with
# the project's .clang-tidy (warnings are errors) over the sources of the build in $1
# (its compile_commands.json), default build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cd "$here"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$here/(src|programs|tools)/.*\.cpp" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" || tail -40 "$build/clang-tidy.log"
  echo "clang-tidy found problems (full log: $build/clang-tidy.log)" >&2
  exit 1
}
echo "format and clang-tidy clean"

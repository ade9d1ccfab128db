#!/usr/bin/env bash
# scripts/start.sh builds every program the README says lands in build/bin: the targets it
# names are asked of the build's ninja for the programs they make.
# Usage: start_builds_every_program.sh SOURCE_DIR BUILD_DIR NINJA
set -euo pipefail
src=$1
build=$2
ninja=$3
[[ $(basename "$ninja") == ninja* ]] || { echo "SKIP: the build is not a ninja build"; exit 77; }

# shellcheck disable=SC2016 # the backticks are the README's
names=$(awk '/^The programs land in `build\/bin`/,/^$/' "$src/README.md" |
  grep -o '`[A-Za-z_][A-Za-z0-9_]*`' | tr -d '`' | tr '\n' ' ')
[[ -n $names ]] || { echo "FAIL: no program list in README.md"; exit 1; }
targets=$(sed -n 's/^DS_TARGETS="\([^"]*\)".*build\.sh.*/\1/p' "$src/scripts/start.sh")
[[ -n $targets ]] || { echo "FAIL: no DS_TARGETS for build.sh in scripts/start.sh"; exit 1; }

built=$(for t in $targets; do "$ninja" -C "$build" -t query "$t"; done |
  sed -n 's|^ *bin/\([^ ]*\)$|\1|p' | sort -u | tr '\n' ' ')
missing=()
for name in $names; do
  file=$name
  # MAIN, TRACER, FAIRE and BENDER are links to the one executable, made when it is built
  # (so not there in a build of the unit tests alone).
  case $name in MAIN | TRACER | FAIRE | BENDER) file=draftstation ;; esac
  [[ " $built " == *" $file "* ]] || missing+=("$name")
done
if ((${#missing[@]} > 0)); then
  echo "FAIL: scripts/start.sh does not build ${missing[*]} (it builds: $built)"
  exit 1
fi
echo "scripts/start.sh builds $names"

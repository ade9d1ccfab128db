#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack from BUILD_DIR, unpacked into a
# temporary root, and run from there with nothing of the build folder in reach: its
# --version, the headless demo (the same data and plot file as build/bin makes) and MISC S
# on the installed starter symbols. Every manual page reads without warnings and the
# desktop entry validates.
# Usage: install_package.sh BUILD_DIR (DS_KEEP_CHECK=1 keeps the temporary folder)
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap '[[ -n ${DS_KEEP_CHECK:-} ]] || rm -rf "$tmp"' EXIT
fail() {
  echo "install_package: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/*.deb)
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "no library dependencies from shlibdeps"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
if grep -rlF "$build" "$root" >"$tmp/refs"; then
  cat "$tmp/refs"
  fail "installed files name the build folder"
fi

# A clean environment: the unpacked programs first on PATH, a home of its own.
run() {
  (cd "$tmp" && env -i HOME="$tmp/home" PATH="$usr/bin:/usr/bin:/bin" "$@")
}
version=$(grep -m1 CMAKE_PROJECT_VERSION: "$build/CMakeCache.txt" | cut -d= -f2)
# Every program the package puts on PATH answers --version and --help and has its page.
names=()
for exe in "$usr"/bin/*; do names+=("$(basename "$exe")"); done
((${#names[@]} >= 10)) || fail "programs missing from the package: ${names[*]}"
for name in "${names[@]}"; do
  [[ $(run "$name" --version) == "$name (draftstation) $version" ]] || fail "$name --version"
  page=$name
  [[ $name == [A-Z]* ]] && page=draftstation
  run "$name" --help | grep -q "$page(1)" || fail "$name --help names no manual page"
  [[ -e $usr/share/man/man1/$name.1.gz ]] || fail "no manual page $name(1)"
done

keys=$usr/share/doc/draftstation/docs/examples/demo.keys
[[ -f $keys ]] || fail "the demo's key script is not installed"
demo() {
  local bin=$1 out=$2
  mkdir -p "$out/data"
  (cd "$tmp" && env -i HOME="$tmp/home" PATH="$bin:/usr/bin:/bin" DS_MACHINE=headless \
    DS_KEYS="$keys" DS_OUT="$out" DS_DATA="$out/data" DS_LPT1="$out/demo.plt" BENDER \
    >"$out/log" 2>&1) || { cat "$out/log"; fail "the demo failed from $bin"; }
}
demo "$usr/bin" "$tmp/installed"
demo "$build/bin" "$tmp/built"
[[ -s $tmp/installed/demo.plt ]] || fail "the installed demo plotted nothing"
cmp "$tmp/installed/data/DEMO.DAT" "$tmp/built/data/DEMO.DAT" || fail "DEMO.DAT differs"
cmp "$tmp/installed/demo.plt" "$tmp/built/demo.plt" || fail "the plot file differs"

# MISC S on drive S:, which the installed programs find beside themselves.
printf 'drive_table = ["", "", "", "", "", "", "", "", "", "", "S:"]\n' >"$tmp/bender.toml"
printf 'key F5\nkey S\ntype NORTH\nkey Enter\ntype Y\nkey Enter\nsnap placed\n' >"$tmp/symbol.keys"
mkdir -p "$tmp/symbol/data"
run env DS_MACHINE=headless DS_CONFIG="$tmp/bender.toml" DS_KEYS="$tmp/symbol.keys" \
  DS_OUT="$tmp/symbol" DS_DATA="$tmp/symbol/data" BENDER >"$tmp/symbol/log" 2>&1 ||
  { cat "$tmp/symbol/log"; fail "MISC S failed"; }
grep -Eq '"M": 12(\.0)?,' "$tmp/symbol/placed.json" || fail "the north arrow was not placed from S:"

for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done
desktop-file-validate "$usr/share/applications/draftstation.desktop" ||
  fail "the desktop entry does not validate"
[[ -f $usr/share/icons/hicolor/scalable/apps/draftstation.svg ]] || fail "no icon"
echo "install_package: $(basename "$deb") installs and runs"

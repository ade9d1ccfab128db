#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need; does nothing
# when all are present, so it is safe to run before every build.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libtomlplusplus-dev libcli11-dev libpolyclipping-dev
  console-setup-linux
  xvfb xauth xdotool x11-utils openbox hp2xx util-linux python3
  clang-format clang-tidy clang libclang-rt-dev
  libcairo2-dev libdxflib-dev python3-ezdxf librsvg2-bin
  hershey-fonts-data strace
  dpkg-dev desktop-file-utils man-db groff-base
  libevdev-dev libevemu-dev
  libsdl2-image-dev libjpeg-dev libtiff-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev lld mold
  # the layout check (scripts/check-format.sh)
  clang-format-14
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # platform layer
  libsdl2-dev libx11-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth x11-apps netpbm
  # the virtual desktop of scripts/screenshot.sh: window manager, keys, window facts
  openbox xdotool x11-utils
  # images and textures
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libsnappy-dev libopenjp2-7-dev
  # sound and video
  libogg-dev libvorbis-dev libtheora-dev
  # scripts and data
  liblua5.1-0-dev libtolua++5.1-dev libpugixml-dev
  # font baking for the sample content
  libfreetype-dev fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the game, its asset generator and its tests need.
# Does nothing (and needs no network) when every package is already present.
set -euo pipefail
PACKAGES=(cmake g++ pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libgl1-mesa-dev libglx-mesa0 libegl-dev
  libx11-dev libpng-dev libjpeg62-turbo-dev libjpeg-dev libvorbis-dev libogg-dev zlib1g-dev
  libcairo2-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils openbox imagemagick clang libclang-rt-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"

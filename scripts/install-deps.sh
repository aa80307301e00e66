#!/usr/bin/env bash
# Installs the Debian packages the game, its asset generator, its tests and
# these scripts need. Does nothing (and needs no network) when every package
# is already present. Not as root, it asks for them through sudo, after
# saying so; without sudo it names them and the command that installs them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
PACKAGES=(cmake g++ pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libgl1-mesa-dev libglx-mesa0 libegl-dev
  libx11-dev libpng-dev libjpeg62-turbo-dev libjpeg-dev libvorbis-dev libogg-dev zlib1g-dev
  libcairo2-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils openbox imagemagick clang libclang-rt-14-dev mesa-utils)
cf_install_packages "${PACKAGES[@]}"

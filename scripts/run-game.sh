#!/usr/bin/env bash
# Sets up, builds and starts the game, as the user who runs it (started
# through sudo: as the user who typed sudo; only the packages need root).
#   scripts/run-game.sh          the program that suits this machine
#   scripts/run-game.sh gl       the OpenGL program (cargo_flight_gl)
#   scripts/run-game.sh d3d7     the software-renderer program (cargo_flight_d3d7)
# Without an argument it starts cargo_flight_gl only where a GPU device is
# present and OpenGL there is not a software one (glxinfo -B); otherwise
# cargo_flight_d3d7, as OpenGL drawn by the CPU costs many times more.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
case "$#:${1:-}" in
  0: | 1:gl | 1:d3d7) ;;
  *)
    echo "usage: scripts/run-game.sh [gl|d3d7]" >&2
    echo "  no argument: cargo_flight_gl where a GPU draws OpenGL, else cargo_flight_d3d7" >&2
    exit 2
    ;;
esac
cf_setup build/release run-game.sh "$@"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCF_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
cf_choose_program "${1:-}"
echo "Starting $CF_PROGRAM: $CF_WHY."
exec "build/release/game/$CF_PROGRAM"

#!/usr/bin/env bash
# Sets up, builds and starts the game.
#   scripts/run-game.sh          the OpenGL program (cargo_flight_gl)
#   scripts/run-game.sh d3d7     the software-renderer program (cargo_flight_d3d7)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCF_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
program=cargo_flight_gl
[ "${1:-}" = "d3d7" ] && program=cargo_flight_d3d7
exec build/release/game/$program

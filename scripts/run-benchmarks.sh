#!/usr/bin/env bash
# Builds in Release and runs the speed and memory benchmarks, printing their
# figures, then plays both real programs under Xvfb to measure what they cost.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCF_TESTS=OFF -DCF_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
for b in build/bench/tests/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== bench_play"
bash tests/bench/bench_play.sh build/bench/game

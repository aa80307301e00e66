#!/usr/bin/env bash
# Builds in Release and runs the speed and memory benchmarks, printing their
# figures, then plays both real programs under Xvfb to measure what they cost.
# Runs as the user who runs it (started through sudo: as the user who typed
# sudo); only the packages need root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
cf_setup build/bench run-benchmarks.sh "$@"
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCF_TESTS=OFF -DCF_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
for b in build/bench/tests/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== bench_play"
bash tests/bench/bench_play.sh build/bench/game

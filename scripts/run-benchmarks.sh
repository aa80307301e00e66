#!/usr/bin/env bash
# Builds in Release and runs the speed and memory benchmarks, printing their
# figures, then plays both real programs under Xvfb to measure what they cost.
# Runs as the user who runs it (started through sudo: as the user who typed
# sudo); only the packages need root.
# Every figure that has a target says "met" or "missed" beside it; the run
# ends with the list of missed targets and of failed benchmarks.
# Exit status: 0 every benchmark ran and met every target; 3 every benchmark
# ran and some target was missed; any other non-zero status: the set-up, the
# build or a benchmark failed (1 for a benchmark that exited non-zero or
# crashed).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
cf_setup build/bench run-benchmarks.sh "$@"
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCF_TESTS=OFF -DCF_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"

# Every benchmark's output is shown and kept in build/bench/results/<name>.txt;
# the summary at the end lists every line that says a target was missed, and
# every benchmark that failed (exited non-zero, crashed or was killed).
RESULTS=build/bench/results
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
FAILED=()

# bench <name> <command...>
bench() {
  local - name=$1 status
  shift
  set +e
  echo "== $name"
  "$@" 2>&1 | tee "$RESULTS/$name.txt"
  status=${PIPESTATUS[0]}
  if [ "$status" -gt 128 ]; then
    FAILED+=("$name: killed by signal $((status - 128)) (SIG$(kill -l $((status - 128))))")
  elif [ "$status" -ne 0 ]; then
    FAILED+=("$name: exit $status")
  fi
}

for b in build/bench/tests/bench_*; do
  [ -x "$b" ] || continue
  bench "$(basename "$b")" "$b"
done
bench bench_play bash tests/bench/bench_play.sh build/bench/game

echo "== summary (outputs in $RESULTS)"
MISSED=$(grep -HF ': missed]' -- "$RESULTS"/*.txt | sed -E 's|^[^:]*/([^/:]+)\.txt: *|missed  \1: |' || true)
[ -z "$MISSED" ] || echo "$MISSED"
for f in "${FAILED[@]}"; do echo "FAILED  $f"; done
if [ ${#FAILED[@]} -gt 0 ]; then
  exit 1
elif [ -n "$MISSED" ]; then
  exit 3
fi
echo "all targets met"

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

# How a command ended, written to the file given first as "exit N" or
# "signal N". The shell's own status is 128+N both for a command killed by
# signal N and for one that exited with 128+N, so perl (perl-base is part of
# every Debian) starts the command and takes its status from waitpid.
ENDED=$RESULTS/.ended
WAIT_AND_TELL='
  my $to = shift;
  my $pid = fork() // die "fork: $!\n";
  if ($pid == 0) { exec { $ARGV[0] } @ARGV or do { print STDERR "cannot run $ARGV[0]: $!\n"; exit 127 } }
  waitpid($pid, 0) == $pid or die "waitpid: $!\n";
  my $how = ($? & 127) ? "signal " . ($? & 127) : "exit " . ($? >> 8);
  open(my $out, ">", $to) or die "$to: $!\n";
  print $out "$how\n";
  close($out) or die "$to: $!\n";
'

# bench <name> <command...>
bench() {
  local - name=$1 status how code
  shift
  set +e
  echo "== $name"
  rm -f "$ENDED"
  perl -e "$WAIT_AND_TELL" "$ENDED" "$@" 2>&1 | tee "$RESULTS/$name.txt"
  status=${PIPESTATUS[0]}
  if ! read -r how code 2>/dev/null <"$ENDED"; then
    # perl did not get to tell: then a signal sent to perl itself is the only
    # way above 128, and signal numbers end at 64.
    how=exit code=$status
    if [ "$status" -gt 128 ] && [ "$status" -le $((128 + 64)) ]; then how=signal code=$((status - 128)); fi
  fi
  rm -f "$ENDED"
  if [ "$how" = signal ]; then
    FAILED+=("$name: killed by signal $code (SIG$(kill -l "$code"))")
  elif [ "$code" -ne 0 ]; then
    FAILED+=("$name: exit $code")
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

// The verdict a benchmark prints beside every figure that has a target, in
// one form for all of them, so that scripts/run-benchmarks.sh can list the
// missed ones at the end of a run:
//
//   <figure line>  [target <what is compared, and how>: met]
//   <figure line>  [target <what is compared, and how>: missed]
//
// The condition says how the figure is judged (the median frame, the worst
// frame, the whole process's CPU...), so a reader knows what was compared.
// bench_play.sh prints the same form from the shell.
#pragma once
#include <string>

inline std::string TargetVerdict(const std::string& condition, bool met) {
  return "[target " + condition + ": " + (met ? "met" : "missed") + "]";
}

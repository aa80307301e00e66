// Headless "timedemo": how fast the whole game runs on the headless backend
// with the software renderer (the cost of one replay-test frame), plus the
// runtime calls the game makes most often.
#include "platform/runtime.h"
#include "platform/streams.h"
#include "tests/support/replay.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Title screen, into the first level, a little flight, for `frames` frames.
void ReplayFigures(int frames) {
  ReplayOptions o;
  o.folder = MakeTestGameFolder("bench_replay", DefaultScoresText());
  o.maxFrames = frames;
  o.keys = {{2, KeyEnter, true}, {3, KeyEnter, false}, {60, KeyUp, true}, {200, KeyUp, false}};
  const Clock::time_point start = Clock::now();
  const ReplayResult r = RunReplay(o);
  const double seconds = SecondsSince(start);
  std::printf("headless replay: %d frames in %.2f s: %.0f frames/s, %.3f ms/frame%s%s\n",
              r.framesShown, seconds, r.framesShown / seconds, 1000.0 * seconds / r.framesShown,
              r.error.empty() ? "" : " error: ", r.error.c_str());
}

void RandomFigures() {
  ModuleInit();
  const int draws = 20000000;
  double sum = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < draws; ++i) sum += RandomInRange(1.0);
  const double seconds = SecondsSince(start);
  std::printf("RandomInRange: %.1f ns/draw (mean %.4f)\n", 1e9 * seconds / draws, sum / draws);
}

void ScoreFileFigures() {
  const std::string path = MakeTestGameFolder("bench_streams", std::nullopt) + "/scores.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 15; ++i) out << 1000 * (15 - i) << "\r\nPLAYER" << i << "\r\n";
  }
  const int reads = 20000;
  const Clock::time_point start = Clock::now();
  long long total = 0;
  for (int i = 0; i < reads; ++i) {
    const TByteStream s = OpenForReading(path);
    while (!AtEndOfStream(s)) total += StringToInt(ReadTextLine(s)) + static_cast<long long>(ReadTextLine(s).size());
    CloseByteStream(s);
  }
  const double seconds = SecondsSince(start);
  std::printf("score file read (open, 30 lines, close): %.1f us (checksum %lld)\n",
              1e6 * seconds / reads, total);
}

} // namespace

int main() {
  ReplayFigures(1800);
  RandomFigures();
  ScoreFileFigures();
  return 0;
}

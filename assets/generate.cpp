/*
 * Runs the asset generator as a fixed list of named stages, each a function that writes its own
 * files under the game folder. StageNames exposes the names in list order. Generate runs either
 * every stage or the one whose name matches. All stages run on up to four threads that take the
 * next index from a shared atomic counter. Success is judged afterwards from the global
 * write-failure count, because stages return nothing.
 */
#include "assets/generate.h"
#include "assets/ground.h"
#include "assets/image_io.h"
#include "assets/scenery.h"
#include "assets/scores.h"
#include "assets/screens.h"
#include "assets/sfx.h"
#include "assets/ship.h"
#include "assets/songs.h"
#include "assets/sprites.h"
#include "assets/terrain.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// The ground line is built first because the terrain tiles are cut from it; the background and
// foreground tiles need only the world number.
void WriteWorld(const std::string& dir, int world) {
  const Ground ground = MakeGround(world);
  WriteTerrainTiles(dir, world, ground);
  WriteBackgroundTiles(dir, world);
  WriteForegroundTiles(dir, world);
}

struct Stage {
  std::string name;
  std::function<void(const std::string&)> run;
};

// Built on first call and kept for the whole run; workers take stages in this order.
const std::vector<Stage>& Stages() {
  static const std::vector<Stage> stages = {
      {"songs", WriteSongs}, // the longest stage starts first
      {"ship", WriteShipFrames},
      {"sprites", WriteSprites},
      {"screens", WriteScreens},
      {"portraits", WritePortraits},
      {"desert", [](const std::string& d) { WriteWorld(d, 0); }},
      {"winter", [](const std::string& d) { WriteWorld(d, 1); }},
      {"city", [](const std::string& d) { WriteWorld(d, 2); }},
      {"effects", WriteSoundEffects},
      {"scores", [](const std::string& d) {
         if (InstallFirstScores(d)) std::printf("cf_assetgen: wrote the first scores.txt\n");
       }},
  };
  return stages;
}

} // namespace

const std::vector<std::string>& StageNames() {
  // Filled on first call from the stage list, so the names keep the same order.
  static std::vector<std::string> names;
  if (names.empty())
    for (const Stage& s : Stages()) names.push_back(s.name);
  return names;
}

namespace {

void RunStage(const Stage& s, const std::string& gameDir) {
  const auto start = std::chrono::steady_clock::now();
  s.run(gameDir);
  // Timings print whenever the variable is set, whatever its value.
  if (std::getenv("CF_ASSETGEN_TIMES")) // how long each stage took
    std::printf("%-10s %6.2f s\n", s.name.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The stages write separate files and share nothing, so they run side by
// side; the bytes written do not depend on the order.
void RunAllStages(const std::string& gameDir) {
  const std::vector<Stage>& stages = Stages();
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // Each worker claims an index with an atomic post-increment, so every stage runs exactly once
    // and a free thread takes the next one; a worker stops when the counter passes the end.
    for (size_t i; (i = next++) < stages.size();) RunStage(stages[i], gameDir);
  };
  // Between 1 and 4 threads: hardware_concurrency may return 0, which max turns into 1. The
  // calling thread is one of them, so count - 1 extra threads start.
  const unsigned count = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
}

} // namespace

bool Generate(const std::string& gameDir, const std::string& only) {
  if (only.empty()) {
    RunAllStages(gameDir);
    // Stages report no result, so the failure total from ReportWriteFailure decides success.
    return WriteFailures() == 0;
  }
  for (const Stage& s : Stages())
    if (s.name == only) {
      RunStage(s, gameDir);
      return WriteFailures() == 0;
    }
  std::fprintf(stderr, "cf_assetgen: no stage called %s\n", only.c_str());
  return false;
}

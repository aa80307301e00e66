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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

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

const std::vector<Stage>& Stages() {
  static const std::vector<Stage> stages = {
      {"ship", WriteShipFrames},
      {"sprites", WriteSprites},
      {"screens", WriteScreens},
      {"portraits", WritePortraits},
      {"desert", [](const std::string& d) { WriteWorld(d, 0); }},
      {"winter", [](const std::string& d) { WriteWorld(d, 1); }},
      {"city", [](const std::string& d) { WriteWorld(d, 2); }},
      {"effects", WriteSoundEffects},
      {"songs", WriteSongs},
      {"scores", [](const std::string& d) {
         if (InstallFirstScores(d)) std::printf("cf_assetgen: wrote the first scores.txt\n");
       }},
  };
  return stages;
}

} // namespace

const std::vector<std::string>& StageNames() {
  static std::vector<std::string> names;
  if (names.empty())
    for (const Stage& s : Stages()) names.push_back(s.name);
  return names;
}

bool Generate(const std::string& gameDir, const std::string& only) {
  bool known = only.empty();
  for (const Stage& s : Stages()) {
    if (!only.empty() && s.name != only) continue;
    known = true;
    const auto start = std::chrono::steady_clock::now();
    s.run(gameDir);
    if (std::getenv("CF_ASSETGEN_TIMES")) // how long each stage took
      std::printf("%-10s %6.2f s\n", s.name.c_str(),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!known) std::fprintf(stderr, "cf_assetgen: no stage called %s\n", only.c_str());
  return known && WriteFailures() == 0;
}

// Cost of the weather step alone on the software renderer, per kind, with
// the generated overlay pictures: fog, rain, snow and storm as the levels
// combine them, against the 16.7 ms of one frame.
#include "game/tables.h"
#include "game/weather.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Frames = 600;

void LoadOverlays(Game& game) {
  SetAutoCenterImages(1);
  const std::string gfx = std::string(CF_GAME_DIR) + "/gfx/misc/";
  game.assets.fog = ImageFromFile(gfx + "fog.jpg", ImageFlagDynamic);
  game.assets.desertStorm = ImageFromFile(gfx + "desertstorm.png", ImageFlagDynamic);
  if (game.assets.fog == NullObject || game.assets.desertStorm == NullObject)
    std::printf("(no generated overlay pictures in %s)\n", gfx.c_str());
}

// Times WeatherStep over `Frames` frames of `level`, each on a cleared buffer.
void Measure(Game& game, int level, const char* name) {
  game.level = level;
  std::vector<double> times;
  for (int frame = 0; frame < Frames; ++frame) {
    ClearDrawBuffer();
    SetDrawColor(255, 255, 255);
    SetDrawAlpha(1);
    const Clock::time_point start = Clock::now();
    WeatherStep(game);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("WeatherStep, %-26s median %.3f ms  worst %.3f ms\n", name, times[times.size() / 2],
              times.back());
}

} // namespace

int main() {
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  SetDrawBlend(BlendTranslucent);
  auto game = std::make_unique<Game>();
  game->soundEnabled = 1;
  FillLevelTable(game->levels, 5);
  LoadOverlays(*game);
  WeatherSetup(*game);
  Measure(*game, 0, "level 0 (none)");
  Measure(*game, 7, "level 7 (rain and fog)");
  Measure(*game, 2, "level 2 (storm)");
  Measure(*game, 5, "level 5 (snow and fog)");
  Measure(*game, 4, "level 4 (snow)");
  CloseDisplay();
  return 0;
}

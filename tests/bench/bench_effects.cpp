// Effect figures on the software renderer: the cost of the heaviest frame
// steps (the explosion with its 1000 ellipses and full-screen flash, the gear
// beam and smoke at full damage, the 200 turning flares of the name-entry
// screen, the HUD) against the 16.7 ms of one frame, and of one safe rewrite
// of "scores.txt" (two fsyncs); and the reading and title rows of a
// "scores.txt" with a 50 MB name, as CPU time of the whole process.
#include "game/effects.h"
#include "game/high_scores.h"
#include "game/hud.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "platform/streams.h"
#include "tests/support/replay.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FrameBudgetMs = 1000.0 / 60;

double MillisecondsPerCall(int calls, const std::function<void()>& step) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / calls;
}

void Report(const char* what, double ms) {
  std::printf("%-44s %8.3f ms  (%5.1f%% of a frame)\n", what, ms, 100 * ms / FrameBudgetMs);
}

void LoadPictures(Game& game) {
  SetAutoCenterImages(1);
  const std::string gfx = std::string(CF_GAME_DIR) + "/gfx/misc/";
  game.assets.flare = ImageFromFile(gfx + "flare.png", -1);
  game.assets.gameOver = ImageFromFile(gfx + "gameover.png", -1);
  game.assets.hud = ImageFromFile(gfx + "hud.png", -1);
  if (game.assets.flare == NullObject)
    std::printf("(no generated pictures in %s: flares and HUD picture not drawn)\n", gfx.c_str());
}

void FrameFigures() {
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  auto game = std::make_unique<Game>();
  game->ship.shipScale = 1;
  LoadPictures(*game);
  GearBeamSetup(*game);
  DamageSmokeSetup(*game);
  ShipExplosionSetup(*game);
  FlareBurstSetup(*game);
  SetDrawBlend(BlendTranslucent);

  game->ship.exploding = 1;
  Report("ShipExplosion (1000 ellipses, flash)", MillisecondsPerCall(400, [&] {
           game->effects.explosionTimer = 10; // mid-explosion, never ending
           ShipExplosion(*game);
         }));
  game->ship.gearDown[0] = 1;
  game->ship.health = -10;
  Report("GearBeam + DamageSmoke (260 + 200 particles)", MillisecondsPerCall(400, [&] {
           GearBeam(*game);
           DamageSmoke(*game);
         }));
  SetDrawBlend(BlendAdditive);
  Report("FlareBurstPass (200 turned pictures)", MillisecondsPerCall(400, [&] { FlareBurstPass(*game); }));
  SetDrawBlend(BlendTranslucent);
  Report("HudPanel + CustomerMessage", MillisecondsPerCall(400, [&] {
           HudPanel(*game);
           CustomerMessage(*game);
         }));
  CloseDisplay();
}

void ScoreFileFigures() {
  const std::string folder = MakeTestGameFolder("bench_effects_scores", std::nullopt);
  HighScoreTable table;
  for (int i = 0; i < ScoreRows; ++i) {
    table.highScore[i] = 1000 * (15 - i);
    table.highName[i] = "PILOT" + std::to_string(i);
  }
  const std::string bytes = ScoreFileBytes(table);
  const std::string path = folder + "/scores.txt";
  Report("ReplaceFileAtomically of scores.txt", MillisecondsPerCall(50, [&] {
           ReplaceFileAtomically(path, bytes);
         }));
  Report("ReadScoresFrom scores.txt", MillisecondsPerCall(2000, [&] { ReadScoresFrom(table, path); }));
}

// The process's CPU time over all its threads, in milliseconds.
double ProcessCpuMs() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double CpuMsPerCall(int calls, const std::function<void()>& step) {
  const double start = ProcessCpuMs();
  for (int i = 0; i < calls; ++i) step();
  return (ProcessCpuMs() - start) / calls;
}

// A "scores.txt" whose first name is 50 MB long: its reading at every pass
// of the program loop, and the fifteen rows drawn in every title pass.
void LongNameFigures() {
  const std::string folder = MakeTestGameFolder("bench_effects_long_name", std::nullopt);
  const std::string path = folder + "/scores.txt";
  HighScoreTable table;
  table.highScore[0] = 1;
  table.highName[0] = std::string(50 << 20, 'W');
  ReplaceFileAtomically(path, ScoreFileBytes(table));
  Report("ReadScoresFrom, a 50 MB name (CPU)", CpuMsPerCall(5, [&] { ReadScoresFrom(table, path); }));
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  auto game = std::make_unique<Game>();
  game->scores = table;
  Report("DrawScoreRows, a 50 MB name (CPU)", CpuMsPerCall(20, [&] { DrawScoreRows(*game); }));
  CloseDisplay();
}

} // namespace

int main() {
  FrameFigures();
  ScoreFileFigures();
  LongNameFigures();
  return 0;
}

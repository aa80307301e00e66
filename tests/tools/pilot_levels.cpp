// Flies levels with the test pilot, straight from each level's start, and
// says how each went: the quick way to see that every level is playable.
//
//   pilot_levels [game folder] [first level] [last level]
//
// The folder defaults to the built game's; levels default to 0..8. Each
// level starts from its world's WorldLoad, as a game reaching it would. The
// exit code is 0 when every level ended by its fifth delivery.
#include "game/game_main.h"
#include "game/world_load.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "tests/support/pilot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int FrameLimit = 30000;

struct Outcome {
  FrameEnd end = FrameEnd::Next;
  int frames = 0;
  int lowestHealth = 100;
};

Outcome FlyLevel(Game& game, int level) {
  game.world = level / 3 + 1;
  game.level = level / 3 * 3;
  WorldLoad(game);
  game.level = level;
  game.deliveredCount = 0;
  game.ship.exploding = 0;
  LevelStart(game);
  game.state = GameState::PlayLoop;
  Pilot pilot;
  Outcome out;
  for (; out.frames < FrameLimit && out.end == FrameEnd::Next; ++out.frames) {
    if (out.frames % 2 == 0) { // what each PlayLoop pass does
      SetDrawBlend(BlendTranslucent);
      game.layers.safeWorldY = game.ship.worldY;
    }
    pilot.Fly(game);
    out.end = PlayFrame(game);
    if (game.ship.health < out.lowestHealth) out.lowestHealth = game.ship.health;
  }
  return out;
}

const char* Describe(FrameEnd end) {
  switch (end) {
  case FrameEnd::LevelEnd: return "completed";
  case FrameEnd::GameOver: return "GAME OVER";
  case FrameEnd::Next: return "ran out of frames";
  }
  return "?";
}

} // namespace

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : CF_GAME_DIR;
  int first = argc > 2 ? std::atoi(argv[2]) : 0;
  int last = argc > 3 ? std::atoi(argv[3]) : 8;
  if (chdir(folder) != 0) {
    std::perror(folder);
    return 2;
  }
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  SetAutoCenterImages(1);
  auto game = std::make_unique<Game>();
  NewGame(*game);
  int failed = 0;
  for (int level = first; level <= last && level < 9; ++level) {
    Outcome out = FlyLevel(*game, level);
    std::printf("level %d: %s after %d frames, lowest health %d\n", level, Describe(out.end),
                out.frames, out.lowestHealth);
    std::fflush(stdout);
    if (out.end != FrameEnd::LevelEnd) ++failed;
  }
  CloseDisplay();
  return failed == 0 ? 0 : 1;
}

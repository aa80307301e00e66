// Flies levels with the test pilot, straight from each level's start, and
// says how each went: the quick way to see that every level is playable.
#include "game/game_main.h"
#include "game/world_load.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_internal.h"
#include "tests/support/pilot.h"
#include "tools/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

const char* const Usage = R"(usage: pilot_levels [GAME_DIR [FIRST [LAST]]]

Flies levels FIRST to LAST (0..8; default: 0 and 8) with the test pilot on
the headless backend, each straight from its start after its world's
WorldLoad, as a game reaching it would, and prints one line a level:
  level L: completed|GAME OVER|ran out of frames after N frames, lowest health H
GAME_DIR (default: the built game's folder; relative to the working
directory) needs gfx/ and sound/; nothing is written there.

exit status:
  0  every level was completed (its fifth delivery) within 30000 frames
  1  some level was not
  2  bad arguments, or GAME_DIR cannot be entered
  3  the game ended in a fatal error (ended 1, exit -1 and its message on
     standard error)
)";

constexpr int FrameLimit = 30000;

// lowestHealth starts at 100, so a level in which health never drops below 100 reports 100.
struct Outcome {
  FrameEnd end = FrameEnd::Next;
  int frames = 0;
  int lowestHealth = 100;
};

// Loads the world the way a game reaching the level would. level/3+1 gives the world, and
// WorldLoad runs with the world's first level. For example, level 5 gives world 2, WorldLoad with
// level 3, then level 5. A fresh Pilot flies each level.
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
  // Stops at FrameLimit or at the first frame that does not return Next. That frame is counted,
  // since the increment runs before the condition is checked again.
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
  // Reached only for a FrameEnd value not listed above.
  return "?";
}

} // namespace

int main(int argc, char** argv) {
  CommandLine line("pilot_levels", Usage);
  int status = 0;
  if (!line.Parse(argc, argv, &status)) return status;
  const std::vector<std::string>& args = line.Positional();
  if (args.size() > 3) return line.UsageError("unexpected argument " + args[3]);
  // A relative GAME_DIR counts from the working directory, since chdir below changes it only after
  // this.
  const std::string folder = args.size() > 0 ? args[0] : CF_GAME_DIR;
  int first = 0, last = 8;
  if (args.size() > 1) {
    const std::string wrong = ReadInteger(args[1], 0, 8, &first);
    if (!wrong.empty()) return line.UsageError("FIRST " + args[1] + ": " + wrong);
  }
  if (args.size() > 2) {
    const std::string wrong = ReadInteger(args[2], 0, 8, &last);
    if (!wrong.empty()) return line.UsageError("LAST " + args[2] + ": " + wrong);
  }
  if (last < first)
    return line.UsageError("LAST " + std::to_string(last) + " comes before FIRST " + std::to_string(first));
  // The game loads gfx/ and sound/ relative to the working directory, so this must come before the
  // display and the game.
  if (chdir(folder.c_str()) != 0) return line.UsageError(PathError(folder, errno));

  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  SetAutoCenterImages(1);
  // One Game serves every level: NewGame runs once, and FlyLevel overwrites only the fields it
  // sets, so other fields such as the score carry over from level to level.
  auto game = std::make_unique<Game>();
  NewGame(*game);
  int failed = 0;
  try {
    for (int level = first; level <= last; ++level) {
      Outcome out = FlyLevel(*game, level);
      std::printf("level %d: %s after %d frames, lowest health %d\n", level, Describe(out.end),
                  out.frames, out.lowestHealth);
      std::fflush(stdout);
      if (out.end != FrameEnd::LevelEnd) ++failed;
    }
  } catch (const ProgramEnded& end) {
    // A fatal error (a picture or sound that cannot be loaded) ends the run.
    std::fprintf(stderr, "ended 1\nexit %d\nmessage %s\n", end.exitCode, TerminalText(end.message).c_str());
    // A ProgramEnded with exit code 0 counts as a failed run, not a fatal one.
    return end.exitCode != 0 ? ExitGameFatal : ExitFailed;
  }
  // Reached only when no level ended the program.
  CloseDisplay();
  return failed == 0 ? ExitDone : ExitFailed;
}

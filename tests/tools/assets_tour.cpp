// assets_tour OUT_DIR: lets the test pilot fly a whole game headless with the
// generated pictures and saves screenshots along the way (each level after a
// few seconds, every landing with a delivery, the screens between levels),
// so the art can be looked at as the player sees it.
#include "platform/headless.h"
#include "platform/runtime_internal.h"
#include "tests/support/pilot.h"
#include "tests/support/replay.h"
#include "tools/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

const char* const Usage = R"(usage: assets_tour [--keep-folder] OUT_DIR

Lets the test pilot fly a whole game on the headless backend with the built
game's pictures and sounds, and saves screenshots into OUT_DIR (made if
missing; relative to the working directory): each level a few seconds in,
every landing with a delivery, the screens between levels and, when the
pilot waits long for a delivery, a few pictures of why. It ends at the name
entry, or after 120000 frames. It takes a few minutes.

The game runs in a new folder of this run's own under $TMPDIR (else /tmp),
removed at the end.

options:
  --keep-folder  keep that folder and say where it is
  --help         this text

output (standard output): "frames N, screenshots S"; errors on standard error.

exit status:
  0  the pilot reached the name entry and every screenshot was saved
  1  a screenshot could not be written, or the pilot did not get to the name
     entry within 120000 frames
  2  bad arguments, or OUT_DIR cannot be made or written into
  3  the game ended in a fatal error (ended 1, exit -1 and its message on
     standard error)
)";

// The ceiling passed to RunReplay as maxFrames; the exit status of 1 and the message in main quote
// it.
constexpr int FrameLimit = 120000;

// Tracks what the observer saw on earlier frames, so a screenshot is taken only when something
// changes. Failed writes are collected in errors, and saved counts the successful ones.
struct Tour {
  std::string out;
  // lastLevel starts at -1, so the first PlayLoop frame always counts as the start of a level.
  int lastDelivered = 0, lastLevel = -1, levelFrame = 0, deliveryFrame = 0, saved = 0;
  GameState lastState = GameState::TopOfPass;

  std::string errors;

  // Only a shown frame of exactly 1024x768 pixels is written. Any other size is skipped with no
  // error and no count.
  void Save(const std::string& name) {
    const std::vector<std::uint32_t>& px = HeadlessShownFrame();
    if (px.size() != 1024u * 768u) return;
    const std::string path = out + "/" + name + ".png";
    // errno is cleared first, so a failure that leaves it at 0 is reported with the bare path and
    // no system reason.
    errno = 0;
    if (WritePng(path, px.data(), 1024, 768)) {
      ++saved;
      return;
    }
    const int error = errno;
    errors += "cannot write " + (error ? PathError(path, error) : path) + "\n";
  }

  // Runs once per shown frame, before the pilot acts, so each picture is the frame just shown.
  void Look(int frame, const Game& game) {
    const std::string level = "level" + std::to_string(game.level + 1);
    // A picture is taken only on entering a state other than PlayLoop, e.g. "f5321-state4". The
    // NameEntry screen is also saved this way, before main stops the run.
    if (game.state != lastState && game.state != GameState::PlayLoop)
      Save("f" + std::to_string(frame) + "-state" + std::to_string(static_cast<int>(game.state)));
    lastState = game.state;
    if (game.state != GameState::PlayLoop) return;
    if (game.level != lastLevel) {
      lastLevel = game.level;
      levelFrame = frame;
      // The count is reset at each new level, so the new level's first count is not taken for a
      // delivery.
      lastDelivered = game.deliveredCount;
    }
    // At 240 frames into the level, e.g. a level entered at frame 1000 is saved at frame 1240.
    if (frame - levelFrame == 240) Save(level + "-start");
    if (game.deliveredCount != lastDelivered) {
      Save(level + "-delivery" + std::to_string(game.deliveredCount));
      deliveryFrame = frame;
    }
    lastDelivered = game.deliveredCount;
    // A long wait for the next delivery: keep a few pictures of why.
    const int waiting = frame - std::max(deliveryFrame, levelFrame);
    if (waiting > 0 && waiting % 3000 == 0 && waiting <= 12000)
      Save(level + "-waiting" + std::to_string(waiting / 60) + "s");
  }
};

} // namespace

// The output folder and the scores are checked before the game folder is made, so bad input fails
// fast. The RunGameFolder removes its folder when main returns, unless Keep was called.
int main(int argc, char** argv) {
  CommandLine line("assets_tour", Usage);
  bool keepFolder = false;
  line.Flag("--keep-folder", &keepFolder);
  int status = 0;
  if (!line.Parse(argc, argv, &status)) return status;
  if (line.Positional().size() != 1) return line.UsageError("expected one OUT_DIR");
  Tour tour;
  const std::string wrong = ReadPath(line.Positional()[0], &tour.out);
  if (!wrong.empty()) return line.UsageError(line.Positional()[0] + ": " + wrong);
  const std::string unusable = MakeWritableFolder(tour.out);
  if (!unusable.empty()) return line.UsageError(unusable);

  std::string scores;
  // The game folder is given the built game's scores.txt. If that file cannot be read, nothing
  // runs.
  const std::string unreadable = ReadFileBytes(DefaultScoresPath(), &scores);
  if (!unreadable.empty())
    return line.Error("the built game has no readable scores.txt (a build makes it): " + unreadable, ExitUsage);
  RunGameFolder folder("assets_tour", scores);
  if (folder.Path().empty()) return line.Error(folder.Error(), ExitUsage);
  if (keepFolder) {
    folder.Keep();
    std::fprintf(stderr, "folder %s\n", folder.Path().c_str());
  }

  Pilot pilot;
  bool reachedNameEntry = false;
  ReplayOptions options;
  options.folder = folder.Path();
  options.maxFrames = FrameLimit;
  // Frames with no running game are skipped. Reaching NameEntry throws ReplayStop, which ends
  // RunReplay with the state dumped.
  options.observer = [&](int frame, const Game* game) {
    if (!game) return;
    tour.Look(frame, *game);
    pilot.Fly(*game);
    if (game->state == GameState::NameEntry) {
      reachedNameEntry = true;
      throw ReplayStop{};
    }
  };
  const ReplayResult result = RunReplay(options);
  // Printed whatever the outcome, before any error lines.
  std::printf("frames %d, screenshots %d\n", result.framesShown, tour.saved);
  std::fflush(stdout);
  std::fputs(tour.errors.c_str(), stderr);
  if (!result.error.empty()) std::fprintf(stderr, "error %s\n", result.error.c_str());
  // A fatal game error gives status 3 however many screenshots were saved.
  if (result.ended && result.exitCode != 0) {
    std::fprintf(stderr, "ended 1\nexit %d\nmessage %s\n", result.exitCode,
                 TerminalText(result.message).c_str());
    return ExitGameFatal;
  }
  if (!reachedNameEntry)
    std::fprintf(stderr, "assets_tour: the pilot did not get to the name entry in %d frames\n", FrameLimit);
  // Status 0 needs all three: the name entry was reached, every screenshot was written, and the
  // runner reported no error.
  return reachedNameEntry && tour.errors.empty() && result.error.empty() ? ExitDone : ExitFailed;
}

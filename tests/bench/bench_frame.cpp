// Speed of the main road, headless with the software renderer: the CPU time
// of one PlayFrame (the whole process, every thread) over 3000 piloted frames
// of level 0 and of the weather levels 7 (rain and fog), 2 (storm) and 5
// (snow and fog), against a target of 4 ms for the worst frame; the wall time
// of each world's WorldLoad (target: under 300 ms); and the resident memory
// of the whole game over repeated world loads (target: under 150 MB).
//
// WorldLoad runs as in a game: the headless backend, so no sound device, and
// songs are decoded only as the mixer clock plays them (with a device, on a
// background thread); the loading picture is shown with a paced flip.
#include "game/game_main.h"
#include "game/world_load.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/bench/target.h"
#include "tests/support/pilot.h"
#include "tests/support/replay.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int FramesPerPlay = 3000;

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double WallMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void OpenGameDisplay() {
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  SetAutoCenterImages(1);
  ConcealMousePointer();
}

// WorldLoad of `world`, starting its first level; returns the wall time.
double LoadWorld(Game& game, int world) {
  game.world = world;
  game.level = (world - 1) * 3;
  double start = WallMilliseconds();
  WorldLoad(game);
  return WallMilliseconds() - start;
}

// The PlayFrame times of one level, and how often it was started to reach
// them.
struct Play {
  std::vector<double> times;
  int starts = 0;
};

// Plays `level` with the pilot at the keys for FramesPerPlay frames and times
// every PlayFrame. The pilot may finish a level early (the storm level in
// under half of them); the level then starts again from a cleared frame, as
// after the screens between levels, so that every level is timed over as
// many frames as the others. The ship's explosion ends the play where it
// happened, and the report says how many frames were played.
Play PlayTimes(Game& game, int level) {
  game.level = level;
  Play play;
  FrameEnd end = FrameEnd::LevelEnd;
  std::unique_ptr<Pilot> pilot;
  for (int frame = 0; frame < FramesPerPlay; ++frame) {
    if (end == FrameEnd::LevelEnd) {
      ClearDrawBuffer();
      LevelStart(game);
      game.state = GameState::PlayLoop;
      pilot = std::make_unique<Pilot>();
      ++play.starts;
    }
    if (frame % 2 == 0) {
      SetDrawBlend(BlendTranslucent);
      game.layers.safeWorldY = game.ship.worldY;
    }
    pilot->Fly(game);
    double start = CpuMilliseconds();
    end = PlayFrame(game);
    play.times.push_back(CpuMilliseconds() - start);
    if (end == FrameEnd::GameOver) break;
  }
  return play;
}

void Report(const char* name, Play play) {
  std::vector<double>& times = play.times;
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("%-34s frames %5zu of %d, level started %d time%s  median %.3f ms  p99 %.3f ms  worst %.3f ms  "
              "mean %.3f ms  %s\n",
              name, times.size(), FramesPerPlay, play.starts, play.starts == 1 ? "" : "s", times[times.size() / 2],
              times[times.size() * 99 / 100], times.back(), sum / times.size(),
              TargetVerdict("worst frame under 4 ms", times.back() < 4).c_str());
}

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// Every pass and every world load replaces what the last one loaded; the
// memory must not grow with the number of games played.
void ReportMemoryOverManyLoads(Game& game) {
  LoadWorld(game, 1);
  double before = ResidentMegabytes();
  for (int load = 0; load < 12; ++load) {
    LoadTitleAssets(game);
    LoadWorld(game, load % 3 + 1);
  }
  const double after = ResidentMegabytes();
  std::printf("Resident memory over 12 more world loads: %.1f MB -> %.1f MB  %s\n", before, after,
              TargetVerdict("under 150 MB with a world loaded", before > 0 && std::max(before, after) < 150).c_str());
}

} // namespace

int main() {
  std::string folder = MakeTestGameFolder("bench_frame", DefaultScoresText());
  if (chdir(folder.c_str()) != 0) {
    std::perror("chdir");
    return 1;
  }
  UseHeadlessBackend();
  ModuleInit();
  OpenGameDisplay();
  auto game = std::make_unique<Game>();
  NewGame(*game);
  game->soundEnabled = 1;

  for (int round = 1; round <= 2; ++round)
    for (int world = 1; world <= 3; ++world) {
      const double ms = LoadWorld(*game, world);
      std::printf("WorldLoad of world %d, round %d       wall %.1f ms  %s\n", world, round, ms,
                  TargetVerdict("under 300 ms", ms < 300).c_str());
    }
  double start = WallMilliseconds();
  LoadManifestPictures(game->assets);
  double pictures = WallMilliseconds() - start;
  start = WallMilliseconds();
  LoadManifestSounds(game->assets);
  double sounds = WallMilliseconds() - start;
  start = WallMilliseconds();
  ApplyWorldDef(*game);
  double worldPictures = WallMilliseconds() - start;
  start = WallMilliseconds();
  TImage loading = ImageFromFile("gfx/misc/loading.jpg", ImageFlagDynamic);
  RenderImage(loading, 512, 384, 0);
  FlipBuffers(-1);
  ReleaseImage(loading);
  double loadingPicture = WallMilliseconds() - start;
  start = WallMilliseconds();
  TAudioChannel cued = CueClip(game->assets.worldSongs[0], NullObject);
  double cue = WallMilliseconds() - start;
  ReleaseAudioChannel(cued);
  std::printf("  of which: common pictures %.1f ms, sounds %.1f ms, world pictures %.1f ms,\n"
              "            loading picture (paced flip) %.1f ms, song cue %.1f ms\n",
              pictures, sounds, worldPictures, loadingPicture, cue);

  ReportMemoryOverManyLoads(*game);

  LoadWorld(*game, 1);
  Report("PlayFrame, level 0 (world 1)", PlayTimes(*game, 0));
  LoadWorld(*game, 3);
  Report("PlayFrame, level 7 (rain and fog)", PlayTimes(*game, 7));
  LoadWorld(*game, 1);
  Report("PlayFrame, level 2 (storm)", PlayTimes(*game, 2));
  LoadWorld(*game, 2);
  Report("PlayFrame, level 5 (snow and fog)", PlayTimes(*game, 5));
  CloseDisplay();
  return 0;
}

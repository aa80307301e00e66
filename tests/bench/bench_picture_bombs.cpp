// Peak memory of the whole game when its pictures are decompression bombs:
// small PNG files that declare huge pictures. Each run is a headless replay
// (title, into the first level, a little flight) in a child process of its
// own, on a copy of the game folder; the figure is the child's VmHWM, which
// counts every thread.
#include "tests/bench/target.h"
#include "tests/support/replay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A game folder with its own copy of the pictures, which `spoil` may change.
std::string GameCopy(const std::string& name, const std::function<void(const fs::path& gfx)>& spoil) {
  const std::string folder = MakeTestGameFolder(name, DefaultScoresText());
  const fs::path gfx = fs::path(folder) / "gfx";
  fs::remove(gfx);
  fs::copy(fs::path(CF_GAME_DIR) / "gfx", gfx, fs::copy_options::recursive);
  spoil(gfx);
  return folder;
}

struct Figures {
  long peakKb = -1;
  int frames = 0;
  bool plays = false;
};

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::string(field).size();
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

Figures PlayInChild(const std::string& folder, int frames) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    ReplayOptions o;
    o.folder = folder;
    o.maxFrames = frames;
    o.keys = {{2, KeyEnter, true}, {3, KeyEnter, false}, {60, KeyUp, true}, {200, KeyUp, false}};
    const ReplayResult r = RunReplay(o);
    Figures f{StatusKb("VmHWM:"), r.framesShown, r.error.empty() && !r.ended && r.framesShown == frames};
    if (write(ends[1], &f, sizeof f) != sizeof f) _exit(2);
    _exit(0);
  }
  close(ends[1]);
  Figures f;
  if (read(ends[0], &f, sizeof f) != sizeof f) f = Figures{};
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return f;
}

void Report(const char* what, const Figures& f) {
  std::printf("%-44s peak RSS %7.1f MB, %d frames, %s\n", what, f.peakKb / 1024.0, f.frames,
              f.plays ? "plays" : "does NOT play");
}

} // namespace

int main() {
  const int frames = 900; // the title, the loading of world 1 and ten seconds of flight
  const Figures normal = PlayInChild(GameCopy("bench_bombs_none", [](const fs::path&) {}), frames);
  Report("normal pictures:", normal);

  const Figures startup = PlayInChild(GameCopy("bench_bombs_startup", [](const fs::path& gfx) {
    WriteFlatPng((gfx / "misc" / "startup.png").string(), 8192, 8192);
  }), frames);
  Report("8192 x 8192 bomb as gfx/misc/startup.png:", startup);
  const double above = (startup.peakKb - normal.peakKb) / 1024.0;
  std::printf("  startup.png bomb, peak above a normal start: %.1f MB  %s\n", above,
              TargetVerdict("at most 30 MB", normal.peakKb > 0 && startup.peakKb > 0 && above <= 30).c_str());

  int pngs = 0;
  const Figures all = PlayInChild(GameCopy("bench_bombs_all", [&pngs](const fs::path& gfx) {
    const std::string bomb = (gfx / "bomb.tmp").string();
    WriteFlatPng(bomb, 4096, 4096);
    for (const auto& entry : fs::recursive_directory_iterator(gfx))
      if (entry.path().extension() == ".png") {
        fs::copy_file(bomb, entry.path(), fs::copy_options::overwrite_existing);
        ++pngs;
      }
    fs::remove(bomb);
  }), frames);
  char what[64];
  std::snprintf(what, sizeof what, "4096 x 4096 bombs in all %d PNGs:", pngs);
  Report(what, all);
  std::printf("  bombs in every PNG, peak of the whole game: %.1f MB  %s\n", all.peakKb / 1024.0,
              TargetVerdict("at most 800 MB, and it plays", all.peakKb > 0 && all.peakKb <= 800 * 1024 && all.plays)
                  .c_str());
  return 0;
}

// assets_tour OUT_DIR: lets the test pilot fly a whole game headless with the
// generated pictures and saves screenshots along the way (each level after a
// few seconds, every landing with a delivery, the screens between levels),
// so the art can be looked at as the player sees it.
#include "platform/headless.h"
#include "tests/support/pilot.h"
#include "tests/support/replay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Tour {
  std::string out;
  int lastDelivered = 0, lastLevel = -1, levelFrame = 0, deliveryFrame = 0, saved = 0;
  GameState lastState = GameState::TopOfPass;

  void Save(const std::string& name) {
    const std::vector<std::uint32_t>& px = HeadlessShownFrame();
    if (px.size() != 1024u * 768u) return;
    const std::string path = out + "/" + name + ".png";
    if (WritePng(path, px.data(), 1024, 768)) ++saved;
  }

  void Look(int frame, const Game& game) {
    const std::string level = "level" + std::to_string(game.level + 1);
    if (game.state != lastState && game.state != GameState::PlayLoop)
      Save("f" + std::to_string(frame) + "-state" + std::to_string(static_cast<int>(game.state)));
    lastState = game.state;
    if (game.state != GameState::PlayLoop) return;
    if (game.level != lastLevel) {
      lastLevel = game.level;
      levelFrame = frame;
      lastDelivered = game.deliveredCount;
    }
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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  Tour tour;
  tour.out = argv[1];
  std::filesystem::create_directories(tour.out);
  Pilot pilot;
  ReplayOptions options;
  options.folder = MakeTestGameFolder("assets_tour", std::nullopt);
  std::filesystem::copy_file(std::string(CF_GAME_DIR) + "/scores.txt", options.folder + "/scores.txt",
                             std::filesystem::copy_options::overwrite_existing);
  options.maxFrames = 120000;
  options.observer = [&](int frame, const Game* game) {
    if (!game) return;
    tour.Look(frame, *game);
    pilot.Fly(*game);
    if (game->state == GameState::NameEntry) throw ReplayStop{};
  };
  const ReplayResult result = RunReplay(options);
  std::printf("frames %d, screenshots %d%s%s\n", result.framesShown, tour.saved, result.error.empty() ? "" : ", error ",
              result.error.c_str());
  return result.error.empty() ? 0 : 1;
}

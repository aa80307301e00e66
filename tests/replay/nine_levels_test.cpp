// A whole game through GameMain on the headless backend: the test pilot flies
// all nine levels of the three worlds, through the world-complete screens to
// the end screen and name entry, and the new score lands in "scores.txt".
// Along the way it checks what only a real run shows: where the first and the
// second WorldLoad put the flyers, and the weather's sounds on their levels.
#include "game/game_main.h"
#include "platform/audio.h"
#include "platform/headless.h"
#include "tests/support/pilot.h"
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string LowScores() {
  std::string text;
  for (int row = 0; row < 15; ++row) text += std::to_string(150 - row * 10) + "\r\nLOW\r\n";
  return text;
}


void Press(int key) {
  HeadlessPressKey(key, true);
  HeadlessPressKey(key, false);
}

struct Visit {
  GameState state;
  int frame;
  int level;
  int world;
};

// Heights of Flyer 2..8 as LevelStart leaves them (LevelStart redraws flyer 1).
struct FlyerHeights {
  int level;
  float low, high;
};

struct GameLog {
  std::vector<Visit> visits;
  std::vector<FlyerHeights> heights;
  std::string trace;
  int rainFrames = 0, rainPlaying = 0; // level 7 and 8 frames, and those with the rain loop on
  int windFrames = 0, windPlaying = 0; // storm and snow levels
  int quietFrames = 0, quietWrong = 0; // levels without them: neither loop may run

  int Count(GameState state) const {
    return static_cast<int>(std::count_if(visits.begin(), visits.end(),
                                          [state](const Visit& v) { return v.state == state; }));
  }
  std::vector<int> LevelsAt(GameState state) const {
    std::vector<int> levels;
    for (const Visit& v : visits)
      if (v.state == state) levels.push_back(v.level);
    return levels;
  }
};

void RecordHeights(const Game& game, GameLog& log) {
  FlyerHeights h{game.level, 1e9f, -1e9f};
  for (int j = 2; j < FlyerSlots; ++j) {
    h.low = std::min(h.low, game.flyers.flyerY[j]);
    h.high = std::max(h.high, game.flyers.flyerY[j]);
  }
  log.heights.push_back(h);
}

void RecordWeatherSound(const Game& game, GameLog& log) {
  const int row = game.level;
  const bool rain = game.levels.rainOn[row] == 1;
  const bool wind = game.levels.snowOn[row] == 1 || game.levels.stormOn[row] == 1;
  const int rainOn = IsPlaybackActive(game.assets.rainChannel);
  const int windOn = IsPlaybackActive(game.assets.windChannel);
  if (rain) {
    ++log.rainFrames;
    log.rainPlaying += rainOn;
  }
  if (wind) {
    ++log.windFrames;
    log.windPlaying += windOn;
  }
  if (!rain && !wind) {
    ++log.quietFrames;
    log.quietWrong += rainOn + windOn;
  }
}

TEST(NineLevels, ThePilotFliesAWholeGameToTheEndScreenAndNameEntry) {
  GameLog log;
  int titles = 0, savedScore = -1;
  OnGameStateEntered([&](const Game& game) {
    log.visits.push_back({game.state, HeadlessFramesShown(), game.level, game.world});
    if (game.state == GameState::SaveScores) savedScore = game.score;
    if (game.state == GameState::PlayLoop) RecordHeights(game, log);
    if (game.state == GameState::TitleScreen && ++titles == 2) Press(KeyEscape);
  });

  const std::string folder = MakeTestGameFolder("nine_levels", LowScores());
  Pilot pilot;
  int lastDelivered = 0, lastHealth = 100, lastLevel = 0;
  ReplayOptions options;
  options.folder = folder;
  options.maxFrames = 200000;
  options.draw = false; // some 55000 frames of game logic: the pixels are not what this tests
  options.observer = [&](int frame, const Game* game) {
    if (!game) return;
    if (game->state == GameState::PlayLoop) RecordWeatherSound(*game, log);
    if (game->deliveredCount != lastDelivered || game->ship.health < lastHealth - 20 ||
        game->level != lastLevel) {
      const std::string line = "frame " + std::to_string(frame) + ": level " +
                               std::to_string(game->level) + ", delivered " +
                               std::to_string(game->deliveredCount) + ", health " +
                               std::to_string(game->ship.health) + ", score " +
                               std::to_string(game->score) + " (" + pilot.Phase() + ")\n";
      std::fputs(line.c_str(), stderr); // progress of a long run
      log.trace += line;
    }
    if (game->state == GameState::PlayLoop && frame % 1000 == 0) {
      const ShipState& ship = game->ship;
      const int row = game->level, target = game->levels.jobFrom[row] != -1 ? game->levels.jobFrom[row]
                                                                            : game->levels.jobTo[row];
      std::fprintf(stderr, "  frame %d: %s, target %d at x %.0f y %.0f, speedX %.2f worldY %.0f gear %d landed %d\n",
                   frame, pilot.Phase(), target, game->job.platformX[target],
                   game->job.platformY[target] + game->layers.terrainY, ship.speedX, ship.worldY,
                   ship.gearDown[row], ship.landed);
    }
    lastDelivered = game->deliveredCount;
    lastHealth = game->ship.health;
    lastLevel = game->level;
    pilot.Fly(*game);
  };
  const ReplayResult result = RunReplay(options);
  OnGameStateEntered(nullptr);

  ASSERT_EQ(result.error, "");
  ASSERT_TRUE(result.ended) << "stopped after " << result.framesShown << " frames:\n"
                            << log.trace << result.stateDump;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(log.Count(GameState::GameOver), 0) << log.trace;
  EXPECT_EQ(log.LevelsAt(GameState::LevelEnd), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(log.LevelsAt(GameState::LevelComplete), (std::vector<int>{1, 2, 4, 5, 7, 8}));
  EXPECT_EQ(log.LevelsAt(GameState::WorldComplete), (std::vector<int>{3, 6}));
  EXPECT_EQ(log.LevelsAt(GameState::EndScreen), (std::vector<int>{9}));
  ASSERT_EQ(log.Count(GameState::NameEntry), 1);
  EXPECT_EQ(log.Count(GameState::WorldLoad), 3);

  // NameEntry straight after the end screen, then the scores are saved.
  std::vector<GameState> order;
  for (const Visit& v : log.visits) order.push_back(v.state);
  const auto end = std::find(order.begin(), order.end(), GameState::EndScreen);
  ASSERT_NE(end, order.end());
  ASSERT_LT(end + 2, order.end());
  EXPECT_EQ(*(end + 1), GameState::NameEntry);
  EXPECT_EQ(*(end + 2), GameState::SaveScores);

  // The first WorldLoad of the process finds flyerBaseY still 0; the second
  // finds the 500 that the first wrote into level 3's row.
  ASSERT_EQ(log.heights.size(), 9u);
  EXPECT_EQ(log.heights[0].level, 0);
  EXPECT_GE(log.heights[0].low, 0.0f);
  EXPECT_LT(log.heights[0].high, 600.0f);
  EXPECT_EQ(log.heights[3].level, 3);
  EXPECT_GE(log.heights[3].low, 500.0f);
  EXPECT_LT(log.heights[3].high, 1100.0f);

  // Rain and wind loops run through their levels, and never elsewhere.
  EXPECT_GT(log.rainFrames, 0);
  EXPECT_EQ(log.rainPlaying, log.rainFrames);
  EXPECT_GT(log.windFrames, 0);
  EXPECT_EQ(log.windPlaying, log.windFrames);
  EXPECT_GT(log.quietFrames, 0);
  EXPECT_EQ(log.quietWrong, 0);

  // The final score is above every "LOW" entry, so it heads the new table.
  std::ifstream scores(folder + "/scores.txt", std::ios::binary);
  std::stringstream text;
  text << scores.rdbuf();
  EXPECT_GT(savedScore, 150);
  EXPECT_EQ(text.str().substr(0, text.str().find('\r')), std::to_string(savedScore));
  std::printf("nine levels in %d frames\n%s", result.framesShown, log.trace.c_str());
}

} // namespace

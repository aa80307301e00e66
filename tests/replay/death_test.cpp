// A death through a whole headless run: health below zero, the explosion's
// frames, GameOver, the name entry drawn white over the flash, and the new
// entry in "scores.txt".
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool AllWhite(const std::vector<std::uint32_t>& frame) {
  return !frame.empty() && std::all_of(frame.begin(), frame.end(), [](std::uint32_t c) {
           return (c | 0xFF000000u) == 0xFFFFFFFFu;
         });
}

struct DeathLog {
  int deathFrame = 0;                 // the play frame (counted from 1) in which DeathCheck fired
  int healthBefore = 0, healthAtDeath = 0;
  std::vector<float> explosionTimers; // at every shown play frame after it
  bool firstEntryFrameWhite = false;
  int entryFrames = 0;
  std::string nameAtEntry;
};

TEST(DeathReplay, ExplosionRunsItsFramesThenGameOverSavesTheScore) {
  ReplayOptions o;
  o.folder = MakeTestGameFolder("death_replay", ScoresBelowAnyScore());
  o.maxFrames = 5000; // left alone, the ship sits on the ground and crashes every second or two
  for (int key : {'O', 'M', 'B'}) { // pending from the title: typed in alphabetical order
    o.keys.push_back({1, key, true});
    o.keys.push_back({1, key, false});
  }
  o.keys.push_back({2, KeyEnter, true});
  o.keys.push_back({3, KeyEnter, false});

  DeathLog log;
  int playFrames = 0;
  o.observer = [&](int, const Game* game) {
    if (!game) return;
    if (game->state == GameState::PlayLoop) {
      ++playFrames;
      if (log.deathFrame == 0 && game->ship.exploding == 1) {
        log.deathFrame = playFrames;
        log.healthAtDeath = game->ship.health;
      } else if (log.deathFrame != 0) {
        log.explosionTimers.push_back(game->effects.explosionTimer);
      } else {
        log.healthBefore = game->ship.health;
      }
    } else if (game->state == GameState::NameEntry) {
      if (log.entryFrames++ == 0) {
        log.firstEntryFrameWhite = AllWhite(HeadlessShownFrame());
        log.nameAtEntry = game->scores.playerName;
        HeadlessPressKey(KeyEnter, true);
        HeadlessPressKey(KeyEnter, false);
      }
    } else if (game->state == GameState::SaveScores) {
      throw ReplayStop{};
    }
  };
  const ReplayResult r = RunReplay(o);
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.ended);

  // The frame of the fatal health still shows the ship; eighty explosion
  // frames follow, and the eighty-first (t = 40.5) is never shown.
  ASSERT_GT(log.deathFrame, 0) << "the ship never died";
  EXPECT_EQ(log.healthBefore, 0);
  EXPECT_EQ(log.healthAtDeath, -10);
  EXPECT_EQ(playFrames, log.deathFrame + 80);
  ASSERT_EQ(log.explosionTimers.size(), 80u);
  for (std::size_t i = 0; i < log.explosionTimers.size(); ++i)
    EXPECT_FLOAT_EQ(log.explosionTimers[i], 0.5f * static_cast<float>(i + 1)) << i;

  EXPECT_EQ(log.entryFrames, 1);
  EXPECT_TRUE(log.firstEntryFrameWhite);
  EXPECT_EQ(log.nameAtEntry, "BMO");
  const std::string file = ReadWholeFile(o.folder + "/scores.txt");
  std::string expected = "0\r\nBMO\r\n";
  for (int i = 0; i < 14; ++i) expected += "-1\r\nOLD\r\n";
  EXPECT_EQ(file, expected);
}

} // namespace

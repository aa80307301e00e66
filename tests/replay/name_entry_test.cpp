// Name entry through whole headless runs: Escape in play leads to GameOver
// and the name-entry screen; keys typed there (or left pending from the title
// screen) make the name that "scores.txt" gets.
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct EntryRun {
  std::vector<std::string> namesShown; // playerName at every shown name-entry frame
  std::string firstEntry;              // the first two lines of the new "scores.txt"
  ReplayResult result;
};

void Press(std::vector<ScriptedKey>& keys, int frame, int key) {
  keys.push_back({frame, key, true});
  keys.push_back({frame, key, false});
}

// `pending` keys are pressed on the title screen, before Enter starts the
// game; Escape then ends it at once. passKeys[k] are pressed after the
// (k+1)th shown name-entry frame, so the next pass reads them.
EntryRun RunNameEntry(const std::string& name, const std::vector<int>& pending,
                      const std::vector<std::vector<int>>& passKeys) {
  ReplayOptions o;
  o.folder = MakeTestGameFolder(name, ScoresBelowAnyScore());
  o.maxFrames = 2000;
  for (int key : pending) Press(o.keys, 1, key);
  Press(o.keys, 2, KeyEnter);
  Press(o.keys, 3, KeyEscape);

  EntryRun run;
  o.observer = [&](int, const Game* game) {
    if (!game) return;
    if (game->state == GameState::SaveScores) throw ReplayStop{};
    if (game->state != GameState::NameEntry) return;
    const std::size_t pass = run.namesShown.size();
    run.namesShown.push_back(game->scores.playerName);
    if (pass < passKeys.size())
      for (int key : passKeys[pass]) {
        HeadlessPressKey(key, true);
        HeadlessPressKey(key, false);
      }
  };
  run.result = RunReplay(o);
  const std::string file = ReadWholeFile(o.folder + "/scores.txt");
  const std::size_t second = file.find("\r\n", file.find("\r\n") + 2);
  run.firstEntry = second == std::string::npos ? file : file.substr(0, second + 2);
  return run;
}

std::vector<std::vector<int>> OneKeyPerPass(const std::string& letters) {
  std::vector<std::vector<int>> passes;
  for (char c : letters) passes.push_back({static_cast<int>(c)});
  return passes;
}

TEST(NameEntryReplay, PendingPressesGiveEachKeyOnceInAlphabeticalOrder) {
  // A twice, then Z, 1 and B; Space and Backspace cancel out.
  const EntryRun run = RunNameEntry("entry_pending", {KeyA, 'B', 'Z', Key0 + 1, KeyA, KeySpace, KeyBackspace},
                                    {{KeyEnter}});
  EXPECT_EQ(run.result.error, "");
  ASSERT_EQ(run.namesShown.size(), 1u);
  EXPECT_EQ(run.namesShown[0], "ABZ1");
  EXPECT_EQ(run.firstEntry, "0\r\nABZ1\r\n");
}

TEST(NameEntryReplay, ExactlySevenEndsTheEntryBeforeItIsDrawn) {
  const EntryRun run = RunNameEntry("entry_seven", {}, OneKeyPerPass("ABCDEFG"));
  EXPECT_EQ(run.result.error, "");
  const std::vector<std::string> shown = {"", "A", "AB", "ABC", "ABCD", "ABCDE", "ABCDEF"};
  EXPECT_EQ(run.namesShown, shown);
  EXPECT_EQ(run.firstEntry, "0\r\nABCDEFG\r\n");
}

TEST(NameEntryReplay, EightGoesOnUntilBackspaceLeavesSeven) {
  std::vector<std::vector<int>> passes = OneKeyPerPass("ABCDEF");
  passes.push_back({'Y', 'X', KeyEscape}); // two letters in one pass; Escape is not asked here
  passes.push_back({KeyBackspace});
  const EntryRun run = RunNameEntry("entry_eight", {}, passes);
  EXPECT_EQ(run.result.error, "");
  ASSERT_EQ(run.namesShown.size(), 8u);
  EXPECT_EQ(run.namesShown.back(), "ABCDEFXY");
  EXPECT_EQ(run.firstEntry, "0\r\nABCDEFX\r\n");
}

TEST(NameEntryReplay, SevenPendingPressesEndItWithoutAFrame) {
  const EntryRun run = RunNameEntry("entry_pending_seven", {'G', 'F', 'E', 'D', 'C', 'B', 'A'}, {});
  EXPECT_EQ(run.result.error, "");
  EXPECT_TRUE(run.namesShown.empty());
  EXPECT_EQ(run.firstEntry, "0\r\nABCDEFG\r\n");
}

TEST(NameEntryReplay, EnterWithNothingTypedSavesAnEmptyName) {
  const EntryRun run = RunNameEntry("entry_empty", {KeyBackspace}, {{KeyEnter}});
  EXPECT_EQ(run.result.error, "");
  EXPECT_EQ(run.namesShown, std::vector<std::string>{""});
  EXPECT_EQ(run.firstEntry, "0\r\n\r\n");
}

} // namespace

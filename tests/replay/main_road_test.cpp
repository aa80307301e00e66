// The main road through GameMain on the headless backend: the title screen's
// keys, Escape while a world loads, the test pilot flying level 0 to its end,
// and a game folder with missing and damaged pictures and sounds.
#include "game/game_main.h"
#include "platform/audio.h"
#include "platform/headless.h"
#include "tests/support/pilot.h"
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fifteen rows, scores falling by 1000 from 15000 to 1000, each followed by the name TESTER, with
// CRLF line ends.
std::string TestScores() {
  std::string text;
  for (int row = 0; row < 15; ++row) text += std::to_string(15000 - row * 1000) + "\r\nTESTER\r\n";
  return text;
}

// One GameState entry: the state, how many frames the headless backend had shown at that moment,
// and the level then.
struct Visit {
  GameState state;
  int framesShown;
  int level;
};

// Records every GameState GameMain enters, and lets a test act on entry.
class StateLog {
public:
  // The hook captures `this`, so the log must stay in place for as long as it is registered. Each
  // entry is recorded before the test's own callback runs, so that callback already finds the
  // current state in visits.
  explicit StateLog(std::function<void(const Game&)> onEnter = nullptr) : onEnter_(std::move(onEnter)) {
    OnGameStateEntered([this](const Game& game) {
      visits.push_back({game.state, HeadlessFramesShown(), game.level});
      if (onEnter_) onEnter_(game);
    });
  }
  // Replacing the hook with nullptr keeps GameMain from calling into this log after it is
  // destroyed.
  ~StateLog() { OnGameStateEntered(nullptr); }

  int Count(GameState state) const {
    return static_cast<int>(std::count_if(visits.begin(), visits.end(),
                                          [state](const Visit& v) { return v.state == state; }));
  }
  // The pointer is into visits and goes stale if a later entry makes the vector grow, so it is
  // read only after the run.
  const Visit* First(GameState state) const {
    for (const Visit& v : visits)
      if (v.state == state) return &v;
    return nullptr;
  }

  std::vector<Visit> visits;

private:
  std::function<void(const Game&)> onEnter_;
};

// Press and release go in together, so the game sees a single press of the key.
void Press(int key) {
  HeadlessPressKey(key, true);
  HeadlessPressKey(key, false);
}

// Name entry ends at Enter; the title screen after the game is left with Escape.
std::function<void(const Game&)> EnterNameThenLeave() {
  // The first title screen comes at program start and the second after the game returns to it, so
  // Escape there ends the program. Every copy of this lambda keeps its own count.
  return [titles = 0](const Game& game) mutable {
    if (game.state == GameState::NameEntry) Press(KeyEnter);
    if (game.state == GameState::TitleScreen && ++titles == 2) Press(KeyEscape);
  };
}

ReplayOptions Options(const std::string& folder, const std::vector<ScriptedKey>& keys, int maxFrames) {
  ReplayOptions options;
  options.folder = folder;
  options.keys = keys;
  options.maxFrames = maxFrames;
  return options;
}

TEST(MainRoad, EscapeOnTheTitleScreenEndsTheProgramWithExitCode0) {
  StateLog log;
  auto folder = MakeTestGameFolder("main_road_title_escape", TestScores());
  // The press and release arrive on frames 0 and 1, before any game can start.
  ReplayResult result = RunReplay(Options(folder, {{0, KeyEscape, true}, {1, KeyEscape, false}}, 500));
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(log.Count(GameState::NewGame), 0);
}

TEST(MainRoad, EnterStartsAGameAndEscapeInPlayLeadsThroughGameOverBackToTheTitle) {
  StateLog log(EnterNameThenLeave());
  auto folder = MakeTestGameFolder("main_road_enter_escape", TestScores());
  std::vector<ScriptedKey> keys = {{0, KeyEnter, true}, {1, KeyEnter, false},
                                   {40, KeyEscape, true}, {41, KeyEscape, false}};
  ReplayResult result = RunReplay(Options(folder, keys, 3000));
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  const Visit* play = log.First(GameState::PlayLoop);
  const Visit* over = log.First(GameState::GameOver);
  ASSERT_NE(play, nullptr);
  ASSERT_NE(over, nullptr);
  // Escape goes down on frame 40; GameOver must be entered between 40 and 43 frames shown.
  EXPECT_LE(over->framesShown, 43); // within two frames of the press
  EXPECT_GE(over->framesShown, 40);
  EXPECT_EQ(log.Count(GameState::SaveScores), 1);
  // The title is visited twice: once at start and once after the saved scores.
  EXPECT_EQ(log.Count(GameState::TitleScreen), 2);
}

TEST(MainRoad, EscapeWhileTheWorldLoadsEndsTheGameBeforeItsFirstFrame) {
  StateLog log(EnterNameThenLeave());
  auto folder = MakeTestGameFolder("main_road_loading_escape", TestScores());
  // Enter is taken by the title before its picture is drawn; the first shown
  // frame is the loading picture, and Escape comes right after it.
  std::vector<ScriptedKey> keys = {{0, KeyEnter, true}, {1, KeyEnter, false},
                                   {1, KeyEscape, true}, {2, KeyEscape, false}};
  ReplayResult result = RunReplay(Options(folder, keys, 3000));
  EXPECT_EQ(result.error, "");
  const Visit* play = log.First(GameState::PlayLoop);
  const Visit* over = log.First(GameState::GameOver);
  ASSERT_NE(play, nullptr);
  ASSERT_NE(over, nullptr);
  // Only the loading picture has been shown when play is entered.
  EXPECT_EQ(play->framesShown, 1);
  EXPECT_EQ(over->framesShown, play->framesShown); // no frame of play shown
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
}

TEST(MainRoad, ThePilotFliesLevel0ToItsEnd) {
  StateLog log;
  auto folder = MakeTestGameFolder("main_road_pilot", TestScores());
  Pilot pilot;
  int lastDelivered = 0, lastHealth = 100;
  std::string trace;
  ReplayOptions options = Options(folder, {}, 40000);
  // Without drawing, the 40000-frame cap is only a bound on the pilot's game logic.
  options.draw = false; // thousands of frames of flight: only the game state matters here
  options.observer = [&](int frame, const Game* game) {
    if (!game) return;
    // Throwing ReplayStop ends the run at LevelComplete, so LevelEnd must already be in the log by
    // then.
    if (game->state == GameState::LevelComplete) throw ReplayStop{};
    // The trace grows only when a delivery or the health changes, which keeps it short enough to
    // print on failure.
    if (game->deliveredCount != lastDelivered || game->ship.health != lastHealth)
      trace += "frame " + std::to_string(frame) + ": delivered " +
               std::to_string(game->deliveredCount) + ", health " +
               std::to_string(game->ship.health) + " (" + pilot.Phase() + ")\n";
    lastDelivered = game->deliveredCount;
    lastHealth = game->ship.health;
    pilot.Fly(*game);
  };
  ReplayResult result = RunReplay(options);
  EXPECT_EQ(result.error, "");
  const Visit* end = log.First(GameState::LevelEnd);
  ASSERT_NE(end, nullptr) << "the pilot did not finish level 0 in " << result.framesShown
                          << " frames:\n" << trace << result.stateDump;
  // The level number has already moved on to 1 by the time LevelEnd is entered.
  EXPECT_EQ(end->level, 1);
  EXPECT_EQ(log.Count(GameState::GameOver), 0) << trace;
  EXPECT_NE(log.First(GameState::LevelComplete), nullptr);
  EXPECT_EQ(log.Count(GameState::WorldComplete), 0);
  std::printf("pilot: level 0 in %d frames\n%s", end->framesShown, trace.c_str());
}

TEST(MainRoad, ASecondGameStartsWithTheShipAtRestAndTheGearUp) {
  auto folder = MakeTestGameFolder("main_road_second_game", TestScores());
  std::vector<ShipState> shipAtPlay;
  int titles = 0;
  StateLog log([&](const Game& game) {
    // The ship is copied on entry to PlayLoop, before that game's first frame of play.
    if (game.state == GameState::PlayLoop) shipAtPlay.push_back(game.ship);
    if (game.state == GameState::NameEntry) Press(KeyEnter);
    // `++titles` runs only on title entries: the second title starts the next game with Enter, and
    // the third ends the program with Escape.
    if (game.state == GameState::TitleScreen && ++titles == 2) Press(KeyEnter);
    if (game.state == GameState::TitleScreen && titles == 3) Press(KeyEscape);
  });
  // The first game: the gear goes down and the ship falls for a second, then Escape.
  std::vector<ScriptedKey> keys = {{0, KeyEnter, true},  {1, KeyEnter, false},
                                   {10, KeySpace, true}, {11, KeySpace, false},
                                   {60, KeyEscape, true}, {61, KeyEscape, false}};
  ReplayResult result = RunReplay(Options(folder, keys, 3000));
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.ended);
  ASSERT_EQ(shipAtPlay.size(), 2u);
  ASSERT_EQ(log.Count(GameState::NewGame), 2);
  const ShipState& second = shipAtPlay[1];
  // Space lowered the gear and the ship fell during the first game; none of that may carry over
  // into the second.
  EXPECT_FLOAT_EQ(second.speedY, 0);
  EXPECT_FLOAT_EQ(second.liftSpeed, 0);
  EXPECT_FLOAT_EQ(second.turnFrame, 0);
  EXPECT_EQ(second.turning, 0);
  for (int gear : second.gearDown) EXPECT_EQ(gear, 0);
  EXPECT_FLOAT_EQ(second.worldY, 200);
}

TEST(MainRoad, SOnALaterTitleScreenSilencesItUntilTheNextGameLoads) {
  auto folder = MakeTestGameFolder("main_road_s_key", TestScores());
  int titles = 0;
  std::vector<int> soundAtTitle, soundAtPlay, musicAtTitle;
  StateLog log([&](const Game& game) {
    // Every title entry counts and presses S; each entry into play records the sound flag and
    // leaves at once with Escape.
    if (game.state == GameState::TitleScreen) ++titles;
    if (game.state == GameState::TitleScreen) Press(KeyS);
    if (game.state == GameState::PlayLoop) {
      soundAtPlay.push_back(game.soundEnabled);
      Press(KeyEscape);
    }
    if (game.state == GameState::NameEntry) Press(KeyEnter);
  });
  ReplayOptions options = Options(folder, {}, 3000);
  int titleFrames = 0;
  options.observer = [&](int, const Game* game) {
    if (!game || game->state != GameState::TitleScreen) return;
    // Only every fifth title frame acts, and that press leaves the title, so each title visit adds
    // exactly one sample.
    if (++titleFrames % 5 != 0) return;
    soundAtTitle.push_back(game->soundEnabled);
    musicAtTitle.push_back(IsPlaybackActive(game->assets.musicChannel));
    // The first two titles start a game; the third (titles reaches 3 on entry) ends the program.
    Press(titles < 3 ? KeyEnter : KeyEscape);
  };
  ReplayResult result = RunReplay(options);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.ended);
  // First title: S does nothing, sound is still off from the start; the next
  // titles: the game before turned it on and S turned it off again.
  ASSERT_EQ(soundAtTitle.size(), 3u);
  EXPECT_EQ(soundAtTitle, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(musicAtTitle, (std::vector<int>{1, 0, 0})); // the title song stopped by S
  EXPECT_EQ(soundAtPlay, (std::vector<int>{1, 1}));
}

// With no key pressed the ship falls from its start height onto the ground
// and bounces there again and again.
TEST(MainRoad, FallingOntoTheGroundCostsTenAtATimeOnlyOutsideInvulnerability) {
  auto folder = MakeTestGameFolder("main_road_fall", TestScores());
  struct Hit {
    int frame, health, hitSecond;
    float liftSpeed;
  };
  std::vector<Hit> hits;
  int lastHealth = 100;
  bool bounced = true;
  ReplayOptions options = Options(folder, {{0, KeyEnter, true}, {1, KeyEnter, false}}, 1200);
  options.observer = [&](int frame, const Game* game) {
    if (!game || game->state != GameState::PlayLoop) return;
    // A drop is measured against the previous play frame, with 100 as the health before the first
    // one.
    if (game->ship.health < lastHealth)
      hits.push_back({frame, game->ship.health, game->ship.hitSecond, game->ship.liftSpeed});
    // Every crash frame, whether it cost health or not, leaves the ship rising.
    if (game->ship.liftSpeed == 1.0f) bounced = bounced && game->ship.invulnerable == 1;
    lastHealth = game->ship.health;
  };
  ReplayResult result = RunReplay(options);
  EXPECT_EQ(result.error, "");
  ASSERT_GE(hits.size(), 2u) << result.stateDump;
  EXPECT_TRUE(bounced);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(hits[i].frame);
    // Each hit costs exactly ten, so the third hit (i = 2) must leave 70.
    EXPECT_EQ(hits[i].health, 90 - 10 * static_cast<int>(i));
    EXPECT_FLOAT_EQ(hits[i].liftSpeed, 1.0f);
    // The shield lasts until the job's seconds pass the hit's second by more than one.
    if (i == 0) continue;
    EXPECT_GE(hits[i].hitSecond - hits[i - 1].hitSecond, 2);
    // Hits that come closer together than two job seconds or 60 frames would show that the shield
    // let a crash through.
    EXPECT_GE(hits[i].frame - hits[i - 1].frame, 60);
  }
}

//----------------------------------------------------------------------------
// Bad input

void Corrupt(const fs::path& file, bool truncate) {
  // Truncation keeps half the bytes, rounded down (1001 bytes become 500); otherwise the file is
  // replaced by plain text.
  if (truncate) {
    fs::resize_file(file, fs::file_size(file) / 2);
  } else {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is no picture and no sound";
  }
}

std::string DamagedGameFolder() {
  fs::path folder = MakeTestGameFolder("main_road_damaged", TestScores());
  for (const char* sub : {"gfx", "sound"}) {
    // fs::remove deletes only a file, a link or an empty folder, and it must leave the path free
    // for the recursive copy of the full trees from CF_GAME_DIR.
    fs::remove(folder / sub);
    fs::copy(fs::path(CF_GAME_DIR) / sub, folder / sub, fs::copy_options::recursive);
  }
  // These six files are simply gone: ship and level pictures, the HUD, two sounds and the loading
  // picture.
  for (const char* gone : {"gfx/ship1/animfile0001.png", "gfx/level3/peli2.png", "gfx/misc/hud.png",
                           "sound/motor.wav", "sound/song2.ogg", "gfx/misc/loading.jpg"})
    fs::remove(folder / gone);
  // Three files are cut in half and three are overwritten with text, spread over PNG, JPEG, Ogg
  // and WAV.
  Corrupt(folder / "gfx/misc/alusta.png", true);
  Corrupt(folder / "gfx/level3/tausta1.jpg", false);
  Corrupt(folder / "gfx/ship1/animfile0000.png", true);
  Corrupt(folder / "sound/desert_song.ogg", false);
  Corrupt(folder / "sound/crash.wav", true);
  Corrupt(folder / "gfx/misc/startup.png", false);
  return folder.string();
}

TEST(MainRoad, MissingAndDamagedFilesNeitherStopTheLoadNorThePlay) {
  StateLog log;
  std::vector<ScriptedKey> keys = {{0, KeyEnter, true},   {1, KeyEnter, false},
                                   {5, KeyUp, true},      {60, KeyUp, false},
                                   {70, KeyRight, true},  {200, KeyRight, false},
                                   {210, KeySpace, true}, {211, KeySpace, false},
                                   {400, KeyLeft, true},  {500, KeyLeft, false}};
  ReplayResult result = RunReplay(Options(DamagedGameFolder(), keys, 700));
  EXPECT_EQ(result.error, "");
  // The run reaches the 700-frame cap without ending, and play is entered only once, so nothing
  // dropped the game back to the title and restarted it.
  EXPECT_FALSE(result.ended);
  EXPECT_EQ(result.framesShown, 700);
  EXPECT_EQ(log.Count(GameState::PlayLoop), 1);
}

} // namespace

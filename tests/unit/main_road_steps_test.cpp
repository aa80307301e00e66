// Single steps of the main road (layers and crashes, platforms and jobs,
// flight, level ends, new-game resets) on a hand-built Game, headless.
#include "game/flight.h"
#include "game/game_main.h"
#include "game/layers.h"
#include "game/platforms.h"
#include "game/tables.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

// An opaque w x h picture, written as PNG and loaded centred.
TImage SolidPicture(const std::string& name, int w, int h) {
  // The file sits under the build folder with the process id and the picture's name in it, so test
  // processes running at once, and pictures of different names, each get their own file.
  const std::string path = std::string(CF_BINARY_DIR) + "/main_road_" + std::to_string(getpid()) + "_" + name + ".png";
  // One value fills all w * h pixels; the count is formed in std::size_t, so the product is not
  // computed in int.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFF8090A0u);
  // A failed write returns NullObject at once instead of loading a file that may not be there.
  if (!WritePng(path, pixels.data(), w, h)) return NullObject;
  return ImageFromFile(path, ImageFlagDynamic);
}

// Each test starts from this fixture: a headless display, a five-level table, the ship at the
// screen's centre with full health, and nothing else where it could collide; each test then places
// only what it checks.
class MainRoadSteps : public ::testing::Test {
protected:
  void SetUp() override {
    OpenHeadlessTestDisplay();
    FillLevelTable(game.levels, 5);
    game.soundEnabled = 1;
    game.ship.shipScale = 1;
    // The ship's test point is (512, 384). UnderShip, BaseUnderShip and ShipRowWorldY are all
    // worked out from these two numbers.
    game.ship.shipTestX = 512;
    game.ship.shipTestY = 384;
    game.ship.health = 100;
    game.job.jobTime = 40;
    // RepairBudgetGivesAtMost59FramesOfRepair counts down from this budget of 60.
    game.job.repairBudget = 60;
    // Flyers far off, pictures of nothing: only what a test places can collide.
    game.flyers.flyerX.fill(-5000);
    game.layers.terrainTileX = {-5000, -5000, -5000};
    // Both ship pictures are the same 20 by 20 picture, so the collision box is the same whichever
    // picture the ship shows.
    ship = SolidPicture("ship", 20, 20);
    game.assets.shipPictures[0] = ship;
    game.assets.shipPictures[1] = ship;
  }
  // Closing the display here pairs with the opening in SetUp, so each test opens a display of its
  // own.
  void TearDown() override { CloseDisplay(); }

  // The job clock as if the job started `seconds` (and a bit) ago.
  void JobAge(int seconds) { game.job.jobClock = MillisecondClock() - seconds * 1000 - 300; }

  // worldY that puts the terrain's centre line at screen y 384, the ship's row.
  static constexpr float ShipRowWorldY = 1024 - 384;

  // gtest builds a new fixture object for each test, so no Game state carries over from one test
  // to the next.
  Game game;
  TImage ship = NullObject;
};

//----------------------------------------------------------------------------
// ScrollWrap

struct WrapCase {
  // x is the tile's position before the wrap, w the offset the layer wraps with, and expected the
  // position after it.
  float x, w, expected;
};

// Past 2560 a tile jumps to -512 - w, and below -1536 it jumps to 1536 - w. Both bounds are
// strict. A jump that lands beyond the other bound wraps a second time: 2561 with w 1200 gives
// -1712, which is below -1536, so it becomes 1536 - 1200 = 336.
TEST(ScrollWrap, JumpsToTheFarEndOffsetByTheLayersStep) {
  const WrapCase cases[] = {
      {2561, -2, -510},   // terrain moving left: wraps to -512 - speedX, not -511
      {-1537, 2, 1534},   // and the other way
      {2561, 0, -512},    // background: exactly -512
      {-1537, 0, 1536},   // exactly 1536
      {2560, 3, 2560},    // both tests are strict
      {-1536, 3, -1536},
      {2561, 1200, 336},  // -512 - 1200 passes -1536 and wraps again: 1536 - 1200
      {0, 5, 0},
  };
  for (const WrapCase& c : cases)
    EXPECT_FLOAT_EQ(ScrollWrap(c.x, c.w), c.expected) << "x " << c.x << " w " << c.w;
}

// With speedX -2 the terrain gains 2 a frame, the foreground 4 and the background 0.4. Each layer
// wraps with its own offset: -512 - (-2) = -510 for the terrain, -512 - 2 * (-2) = -508 for the
// foreground, and plain -512 for the background.
TEST_F(MainRoadSteps, LayersMoveAtTheirOwnRatesAndWrapWithTheirOwnOffset) {
  game.ship.speedX = -2;
  game.layers.terrainTileX = {2559, 0, 100};
  game.layers.backgroundTileX = {2560, 0, 100};
  game.layers.foregroundTileX = {2558, 0, 100};
  BackgroundLayer(game);
  FrameValues(game);
  TerrainLayer(game);
  ForegroundLayer(game);
  EXPECT_FLOAT_EQ(game.layers.terrainTileX[0], -510);      // 2561 wraps with w = speedX
  EXPECT_FLOAT_EQ(game.layers.terrainTileX[1], 2);
  EXPECT_FLOAT_EQ(game.layers.backgroundTileX[0], -512);   // 2560.4 wraps with w = 0
  EXPECT_FLOAT_EQ(game.layers.backgroundTileX[1], 0.4f);
  EXPECT_FLOAT_EQ(game.layers.foregroundTileX[0], -508);   // 2562 wraps with w = 2 * speedX
  EXPECT_FLOAT_EQ(game.layers.foregroundTileX[2], 104);
}

//----------------------------------------------------------------------------
// Crashes against the terrain

struct CrashCase {
  // invulnerable and hitSecond are the ship's state before the frame, and jobSecond is how old the
  // job is. The last three fields are the values expected afterwards.
  const char* name;
  int invulnerable, hitSecond, jobSecond;
  int health, expectInvulnerable, expectHitSecond;
};

TEST_F(MainRoadSteps, CrashCostsHealthOnlyOutsideInvulnerabilityAndAlwaysBounces) {
  // A hit costs 10 health and opens invulnerability, stamped with the job's second. One second
  // later a hit is free. Two seconds later that window has ended, so the hit costs 10 again and
  // takes the new second as its stamp.
  const CrashCase cases[] = {
      {"first hit", 0, 0, 5, 90, 1, 5},
      {"within the next second", 1, 5, 6, 100, 1, 5},
      {"two seconds on: ends, then hit again", 1, 5, 7, 90, 1, 7},
  };
  TImage ground = SolidPicture("ground", 200, 200);
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    game.assets.terrainTiles = {ground, NullObject, NullObject};
    // Tile 0 is centred on x 512, the ship's test column; the other two tiles are far off.
    game.layers.terrainTileX = {512, -5000, -5000};
    game.ship.health = 100;
    game.ship.invulnerable = c.invulnerable;
    game.ship.hitSecond = c.hitSecond;
    game.ship.speedX = 2;
    game.ship.speedY = -1;
    game.ship.liftSpeed = -3;
    game.ship.worldY = ShipRowWorldY;
    // This is the last height without a hit; a crash puts worldY back to it.
    game.layers.safeWorldY = 600;
    JobAge(c.jobSecond);
    FrameValues(game);
    TerrainLayer(game);
    EXPECT_EQ(game.ship.health, c.health);
    EXPECT_EQ(game.ship.invulnerable, c.expectInvulnerable);
    EXPECT_EQ(game.ship.hitSecond, c.expectHitSecond);
    // Every case bounces, paid or not: speedX reverses, speedY goes from -1 to 1.5 (times -1.5),
    // and liftSpeed goes from -3 to 1.
    EXPECT_FLOAT_EQ(game.ship.speedX, -2);
    EXPECT_FLOAT_EQ(game.ship.speedY, 1.5f);
    EXPECT_FLOAT_EQ(game.ship.liftSpeed, 1.0f);
    EXPECT_FLOAT_EQ(game.ship.worldY, 600);
  }
}

// Loaded centred, a 200-wide tile at 450 covers 350 to 550 and one at 570 covers 470 to 670, so
// both contain x 512 and both collide in the same TerrainLayer call.
TEST_F(MainRoadSteps, TwoTilesHitInOneFrameBounceTwiceButCostHealthOnce) {
  TImage ground = SolidPicture("ground", 200, 200);
  game.assets.terrainTiles = {ground, ground, NullObject};
  game.layers.terrainTileX = {450, 570, -5000};
  game.ship.speedX = 1;
  game.ship.speedY = -2;
  game.ship.worldY = ShipRowWorldY;
  // safeWorldY equals worldY, so putting the ship back to the safe height changes nothing here.
  game.layers.safeWorldY = ShipRowWorldY;
  JobAge(0);
  FrameValues(game);
  TerrainLayer(game);
  EXPECT_EQ(game.ship.health, 90);
  EXPECT_FLOAT_EQ(game.ship.speedX, 1);        // reversed twice
  // Two bounces give speedY -2 * (-1.5) * (-1.5) = -4.5.
  EXPECT_FLOAT_EQ(game.ship.speedY, -4.5f);    // times 2.25
}

// worldY 100 is 540 short of ShipRowWorldY (640), more than the ground's half height of 100. No
// tile touches the ship, so the frame's height is kept as the safe one.
TEST_F(MainRoadSteps, NoHitSavesTheSafeHeight) {
  TImage ground = SolidPicture("ground", 200, 200);
  game.assets.terrainTiles = {ground, ground, ground};
  game.ship.worldY = 100; // terrain far below the ship
  game.layers.safeWorldY = 0;
  game.layers.terrainTileX = {-512, 512, 1536};
  FrameValues(game);
  TerrainLayer(game);
  EXPECT_EQ(game.ship.health, 100);
  EXPECT_FLOAT_EQ(game.layers.safeWorldY, 100);
}

//----------------------------------------------------------------------------
// Pads: landing, repair, pick-up and Delivery

class PadSteps : public MainRoadSteps {
protected:
  void SetUp() override {
    MainRoadSteps::SetUp();
    // Every platform uses the same 144 by 3 pad picture, so a test can put any platform's pad
    // under the ship.
    TImage pad = SolidPicture("pad", 144, 3);
    for (TImage& p : game.assets.padPictures) p = pad;
    game.layers.terrainY = 400;
    game.layers.scrollShift = 0;
    // All four platforms and the base start far off; each test brings in only the one it needs.
    game.job.platformX = {-3000, -3000, -3000, -3000};
    game.job.platformY = {0, 0, 0, 0};
    game.job.baseX = -3000;
    game.ship.gearDown[0] = 1;
  }
  // Puts platform i's pad under the ship, touching it.
  void UnderShip(int i) {
    game.job.platformX[i] = 512;
    // platformY is measured against terrainY, so with terrainY 400 this is 384 + 5 - 400 + 15 = 4.
    game.job.platformY[i] = 384 + 5 - game.layers.terrainY + 15;
  }
  void BaseUnderShip() {
    game.job.baseX = 512;
    game.job.baseY = 384 + 5 - game.layers.terrainY + 15;
  }
  void Platforms() {
    // One step for each platform, so whichever platform is under the ship gets tested.
    for (int i = 0; i < PlatformCount; ++i) CargoPlatformStep(game, i);
  }
  void Moving() {
    // Nonzero speeds, so a landing's reset of each of them to 0 shows.
    game.ship.speedX = 2.5f;
    game.ship.speedY = -3;
    game.ship.liftSpeed = -6;
    game.ship.landed = 0;
  }
};

TEST_F(PadSteps, AnyContactWithTheGearDownLandsAtAnySpeed) {
  game.levels.jobFrom[0] = 2;
  game.levels.jobTo[0] = 3;
  UnderShip(0);
  Moving();
  // The pad starts 2.5 to the side. The step's scrollShift of 2.5 brings it under the ship, so it
  // must test contact after that move.
  game.layers.scrollShift = 2.5f;
  game.job.platformX[0] += 2.5f; // it scrolls onto the ship this frame
  Platforms();
  EXPECT_EQ(game.ship.landed, 1);
  EXPECT_FLOAT_EQ(game.ship.speedX, 0);
  EXPECT_FLOAT_EQ(game.ship.speedY, 0);
  EXPECT_FLOAT_EQ(game.ship.liftSpeed, 0);
  // Platform 0 is neither the pick-up (2) nor the destination (3), so this contact is a landing
  // and nothing more.
  EXPECT_EQ(game.levels.jobFrom[0], 2); // not the pick-up platform: only a landing
  EXPECT_EQ(game.deliveredCount, 0);
}

TEST_F(PadSteps, WithTheGearUpNoPadIsTested) {
  game.ship.gearDown[0] = 0;
  game.levels.jobFrom[0] = 0;
  UnderShip(0);
  Moving();
  Platforms();
  EXPECT_EQ(game.ship.landed, 0);
  // With the gear up, the speeds are left exactly as Moving set them.
  EXPECT_FLOAT_EQ(game.ship.speedX, 2.5f);
  EXPECT_EQ(game.levels.jobFrom[0], 0);
}

struct RepairCase {
  const char* name;
  int health, score, frames;
  int expectHealth, expectScore, expectBudget;
};

TEST_F(PadSteps, RepairBudgetGivesAtMost59FramesOfRepair) {
  // Each frame on the base takes 1 from the budget. The first 59 frames also add 1 health, capped
  // at 100, and take 1 from the score, never below 0. Traced: health 20 for 60 frames ends at 20 +
  // 59 = 79, and score 1000 ends at 941. After that the budget keeps falling (62 frames leave -2),
  // but nothing more is paid.
  const RepairCase cases[] = {
      {"full health still pays", 100, 100, 62, 100, 41, -2},
      {"health capped at 100", 50, 100, 59, 100, 41, 1},
      {"the 60th frame repairs nothing", 20, 1000, 60, 79, 941, 0},
      {"score never below 0", 20, 3, 10, 30, 0, 50},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.name);
    BaseUnderShip();
    game.ship.health = c.health;
    game.score = c.score;
    game.job.repairBudget = 60;
    for (int frame = 0; frame < c.frames; ++frame) HomeBaseStep(game);
    EXPECT_EQ(game.ship.health, c.expectHealth);
    EXPECT_EQ(game.score, c.expectScore);
    EXPECT_EQ(game.job.repairBudget, c.expectBudget);
    // Standing on the base lands the ship in every case.
    EXPECT_EQ(game.ship.landed, 1);
  }
}

struct RewardCase {
  int jobSeconds, scoreBefore, expectScore;
};

TEST_F(PadSteps, PickUpThenDeliveryPaysForTheSecondsTheHudLastCounted) {
  // Delivery pays (jobTime - jobSeconds) * 100, with jobTime 40. 12 seconds give 2800, 40 seconds
  // give nothing, 55 seconds take 1500, and a score that would drop below 0 stops at 0.
  const RewardCase cases[] = {{12, 0, 2800}, {40, 500, 500}, {55, 2000, 500}, {55, 900, 0}};
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.jobSeconds);
    game.levels.jobFrom[0] = 0;
    game.levels.jobTo[0] = 1;
    game.deliveredCount = 0;
    game.score = c.scoreBefore;
    // A scale and turbo away from their defaults, so the delivery's reset of them to 1 and 0
    // shows.
    game.ship.shipScale = 0.5f;
    game.ship.turbo = 2;
    game.job.platformX = {-3000, -3000, -3000, -3000};
    UnderShip(0);
    Platforms();
    // The pick-up marks jobFrom with -1 and does not count as a delivery.
    EXPECT_EQ(game.levels.jobFrom[0], -1);
    EXPECT_EQ(game.deliveredCount, 0);

    // Platform 0 moves away, so only platform 1, the destination, touches the ship.
    game.job.platformX[0] = -3000;
    UnderShip(1);
    game.job.jobSeconds = c.jobSeconds; // what the previous frame's HUD step left
    // If the clock were used, 3 seconds would pay 3700; the expected scores show that jobSeconds
    // is read instead.
    JobAge(3);                          // the clock itself says otherwise
    Platforms();
    EXPECT_EQ(game.deliveredCount, 1);
    EXPECT_EQ(game.score, c.expectScore);
    EXPECT_EQ(game.job.jobClock, MillisecondClock());
    EXPECT_FLOAT_EQ(game.ship.shipScale, 1);
    EXPECT_FLOAT_EQ(game.ship.turbo, 0);
    // A new job has been drawn: its pick-up is not the platform just landed on, and it differs
    // from its destination.
    EXPECT_NE(game.levels.jobFrom[0], 1);
    EXPECT_NE(game.levels.jobFrom[0], game.levels.jobTo[0]);
  }
}

TEST_F(PadSteps, DestinationBeforePickUpOnlyLands) {
  game.levels.jobFrom[0] = 2;
  game.levels.jobTo[0] = 1;
  // Platform 1 is the destination, but nothing has been picked up yet (jobFrom is still 2), so
  // touching it is only a landing.
  UnderShip(1);
  Moving();
  Platforms();
  EXPECT_EQ(game.ship.landed, 1);
  EXPECT_EQ(game.deliveredCount, 0);
  EXPECT_EQ(game.levels.jobFrom[0], 2);
}

// With 4 platforms, from can be any of the 3 that are not the platform just landed on, and to any
// of the 3 that differ from from: 9 pairs. to may be the platform just landed on.
TEST_F(MainRoadSteps, NextJobIsOneOfTheNinePairsAwayFromThePlatformJustLanded) {
  std::set<std::pair<int, int>> seen;
  for (int round = 0; round < 400; ++round) {
    int platform = round % 4;
    NextJob(game, platform);
    int from = game.levels.jobFrom[0], to = game.levels.jobTo[0];
    ASSERT_GE(from, 0);
    ASSERT_LT(from, 4);
    ASSERT_GE(to, 0);
    ASSERT_LT(to, 4);
    ASSERT_NE(from, platform);
    ASSERT_NE(from, to);
    if (platform == 1) seen.insert({from, to});
  }
  EXPECT_EQ(seen.size(), 9u); // every allowed pair turns up, the destination 1 among them
}

TEST_F(MainRoadSteps, NextJobDrawsPickUpThenDestinationInEveryTry) {
  for (int seed = 1; seed < 60; ++seed) {
    // A spread of seeds, so that some of them make NextJob reject one or more tries.
    SetRandomState(static_cast<std::uint32_t>(seed * 7919));
    const std::uint32_t before = RandomState();
    NextJob(game, 2);
    const std::uint32_t after = RandomState();
    // Replay the draws two by two: every rejected try broke the rule, the
    // last one is the job.
    SetRandomState(before);
    int from = -1, to = -1, tries = 0;
    // Each try takes two draws, from and then to. The replay stops when the state matches the one
    // NextJob left. The cap of 100 tries ends the loop if the state never matches.
    while (RandomState() != after && tries < 100) {
      from = TruncateToInt(RandomInRange(4));
      to = TruncateToInt(RandomInRange(4));
      ++tries;
      // Only tries before the last one are rejects, and each of them must break a rule: from
      // equals to, or from is the platform just landed on.
      if (RandomState() != after) {
        EXPECT_TRUE(from == to || from == 2);
      }
    }
    EXPECT_EQ(from, game.levels.jobFrom[0]);
    EXPECT_EQ(to, game.levels.jobTo[0]);
  }
}

//----------------------------------------------------------------------------
// Level end and the screen after it

TEST_F(MainRoadSteps, TheLevelEndsOnTheDeliveryThatReachesDeliveriesNeeded) {
  // With 4 deliveries the level goes on. The 5th delivery ends it: the count goes back to 0, the
  // level goes up by one, and a portrait from 0 to 3 is drawn.
  game.level = 0;
  game.deliveredCount = 4;
  EXPECT_FALSE(LevelCompletionTest(game));
  EXPECT_EQ(game.level, 0);
  game.deliveredCount = 5;
  std::uint32_t before = RandomState();
  EXPECT_TRUE(LevelCompletionTest(game));
  EXPECT_EQ(game.deliveredCount, 0);
  EXPECT_EQ(game.level, 1);
  EXPECT_NE(RandomState(), before); // the next portrait is drawn
  EXPECT_GE(game.portraitIndex, 0);
  EXPECT_LT(game.portraitIndex, 4);
}

struct ScreenCase {
  int newLevel, worldBefore;
  GameState screen;
  int world;
};

// In these cases levels 3 and 6 move on to the next world, level 9 ends the game with the world
// unchanged, and every other level gives LevelComplete.
TEST(ScreenAfterLevel, ChosenByTheLevelJustRaised) {
  const ScreenCase cases[] = {
      {1, 1, GameState::LevelComplete, 1}, {2, 1, GameState::LevelComplete, 1},
      {3, 1, GameState::WorldComplete, 2}, {5, 2, GameState::LevelComplete, 2},
      {6, 2, GameState::WorldComplete, 3}, {8, 3, GameState::LevelComplete, 3},
      {9, 3, GameState::EndScreen, 3},
  };
  for (const ScreenCase& c : cases) {
    // Each case has a fresh Game of its own, without the fixture; only level and world are set.
    Game game;
    game.level = c.newLevel;
    game.world = c.worldBefore;
    EXPECT_EQ(ScreenAfterLevel(game), c.screen) << "level " << c.newLevel;
    EXPECT_EQ(game.world, c.world) << "level " << c.newLevel;
  }
}

//----------------------------------------------------------------------------
// The sounds at the end of a level or a game

TEST_F(MainRoadSteps, HaltingStopsTheEffectsButNotTheRadioAndStartsTheJingle) {
  // With soundEnabled 1 the nine effect channels stop and the jingle starts. With 0 they keep
  // playing and no jingle starts. The radio and the music stay active either way.
  for (int soundEnabled : {1, 0}) {
    SCOPED_TRACE(soundEnabled);
    const std::string sound = std::string(CF_GAME_DIR) + "/sound/";
    Assets& a = game.assets;
    TAudioClip loop = AudioClipFromFile(sound + "motor.wav", 1);
    TAudioClip once = AudioClipFromFile(sound + "radio.wav", 0);
    TAudioClip jingle = AudioClipFromFile(sound + "song2.ogg", 0);
    for (TAudioChannel* c : {&a.windChannel, &a.motorChannel, &a.motorIdleChannel, &a.crashChannel,
                             &a.scoreChannel, &a.ambienceChannel, &a.gearChannel, &a.landingChannel,
                             &a.rainChannel, &a.radioChannel, &a.jingleChannel, &a.musicChannel}) {
      *c = CreateAudioChannel();
      // Every channel but the jingle's plays the loop, so the check shows which ones the halt
      // stopped.
      if (c != &a.jingleChannel) PlayClip(loop, *c);
    }
    PlayClip(once, a.radioChannel);
    game.soundEnabled = soundEnabled;
    HaltEffectSounds(game, jingle);
    for (TAudioChannel c : {a.windChannel, a.motorChannel, a.motorIdleChannel, a.crashChannel,
                            a.scoreChannel, a.ambienceChannel, a.gearChannel, a.landingChannel,
                            a.rainChannel})
      EXPECT_EQ(IsPlaybackActive(c), soundEnabled == 1 ? 0 : 1);
    EXPECT_EQ(IsPlaybackActive(a.radioChannel), 1);
    EXPECT_EQ(IsPlaybackActive(a.musicChannel), 1); // paused, not stopped
    EXPECT_EQ(IsPlaybackActive(a.jingleChannel), soundEnabled);
  }
}

//----------------------------------------------------------------------------
// A new game and the flight's limits

TEST_F(MainRoadSteps, NewGameLeavesNothingOfTheLastGamesShipAndDrawsNothing) {
  game.deliveredCount = 3;
  game.ship.speedX = 2;
  game.ship.speedY = -7;
  game.ship.liftSpeed = -40;
  game.ship.turning = 1;
  game.ship.turnFrame = 6.5f;
  // A mixed gear pattern, so every entry has to be cleared, not just the first.
  game.ship.gearDown = {1, 1, 1, 0, 1, 1, 0, 1, 1, 0};
  game.ship.shipScale = 0.5f;
  game.level = 4;
  game.world = 2;
  game.layers.terrainY = 77;
  std::uint32_t before = RandomState();
  NewGame(game);
  // NewGame draws no random number; the random state is the same as before.
  EXPECT_EQ(RandomState(), before);
  EXPECT_EQ(game.deliveredCount, 0);
  EXPECT_FLOAT_EQ(game.ship.speedX, 0);
  EXPECT_FLOAT_EQ(game.ship.speedY, 0);
  EXPECT_FLOAT_EQ(game.ship.liftSpeed, 0);
  EXPECT_EQ(game.ship.turning, 0);
  EXPECT_FLOAT_EQ(game.ship.turnFrame, 0);
  for (int gear : game.ship.gearDown) EXPECT_EQ(gear, 0);
  EXPECT_FLOAT_EQ(game.ship.shipScale, 1);
  EXPECT_EQ(game.level, 0);
  EXPECT_EQ(game.world, 1);
  EXPECT_EQ(game.deliveriesPerLevel, 5);
  EXPECT_FLOAT_EQ(game.layers.terrainY, 0);
}

// The limit clips speedX from 3.5 to 3 before the wind's 0.015 is added, giving 3.015. worldY
// would reach -1500.98, so it is held at -1500; only speedY is set to 0, and liftSpeed keeps its
// 3.
TEST_F(MainRoadSteps, WindActsAfterTheSpeedLimitAndTheCeilingStopsOnlySpeedY) {
  game.level = 1; // wind 0.015
  game.ship.speedX = 3.5f;
  game.ship.speedY = -1;
  game.ship.liftSpeed = 3;
  game.ship.worldY = -1497; // -1497 - 0.98 - 3 passes the ceiling
  ControlsStep(game);
  EXPECT_FLOAT_EQ(game.ship.speedX, 3.0f + 0.015f);
  EXPECT_FLOAT_EQ(game.ship.worldY, -1500);
  EXPECT_FLOAT_EQ(game.ship.speedY, 0);
  EXPECT_FLOAT_EQ(game.ship.liftSpeed, 3);
  // Controls leave the test point where the fixture put it.
  EXPECT_EQ(game.ship.shipTestX, 512);
  EXPECT_EQ(game.ship.shipTestY, 384);
}

TEST_F(MainRoadSteps, SpaceTogglesTheGearOnlyWhileNotTurning) {
  // A full press and release is queued before the first step; it is handled only on a frame with
  // no turn under way.
  HeadlessPressKey(KeySpace, true);
  HeadlessPressKey(KeySpace, false);
  game.ship.turning = 1;
  game.ship.turnFrame = 6;
  ControlsStep(game); // the press waits
  EXPECT_EQ(game.ship.gearDown[0], 0);
  // turnFrame 0.5 with speedX 1 takes the turn to its end this frame, yet turning stays 1 until
  // the frame after.
  game.ship.speedX = 1;  // the turn goes on and reaches its end...
  game.ship.turnFrame = 0.5f;
  ControlsStep(game);
  EXPECT_EQ(game.ship.turning, 1);
  EXPECT_EQ(game.ship.gearDown[0], 0);
  ControlsStep(game); // ...and only the next frame frees the gear
  EXPECT_EQ(game.ship.turning, 0);
  EXPECT_EQ(game.ship.gearDown[0], 1);
}

} // namespace

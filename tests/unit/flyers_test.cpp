// Flyers, clouds and the bonus item on a hand-built Game, on the headless backend.
#include "game/flyers.h"
#include "game/layers.h"
#include "game/platforms.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "tests/unit/flyer_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using flyer_fixtures::PeekDraws;
using flyer_fixtures::StateAfter;

// Prefixes every name with "flyers_" so these files stay apart from other tests' fixture files,
// and gives every picture the same colour.
TImage SolidPicture(const std::string& name, int w, int h) {
  return flyer_fixtures::SolidPicture("flyers_" + name, w, h, 0x40C080);
}

class FlyersTest : public ::testing::Test {
protected:
  // Runs before each test on a fresh fixture. It opens the headless display and seeds only the
  // fields the flyer code reads. Every level gets 8 flyers. The ship's test point is set to (512,
  // 384). terrainY 1000 is the reference that PutItemAt and FlyerAtTheShip use to turn screen
  // heights into world heights.
  void SetUp() override {
    OpenHeadlessTestDisplay();
    game.level = 0;
    game.levels.flyerCount.fill(8);
    game.ship.shipScale = 1;
    game.ship.shipTestX = 512;
    game.ship.shipTestY = 384;
    game.layers.terrainY = 1000;
    // Far away from the ship unless a test moves it.
    game.flyers.bonusX = -2000;
    game.flyers.bonusY = 500;
  }
  // Pairs with OpenHeadlessTestDisplay, so each test starts without a display left over from the
  // one before.
  void TearDown() override { CloseDisplay(); }

  // Default-constructed for each test, so flyerBaseY starts at 0 and speedX at 0. Under speedX 0
  // the bug and the bonus advance 1 pixel a frame and the clouds advance 2.
  Game game;
};

//------------------------------------------------------------------------------
// Placement
//------------------------------------------------------------------------------

// The first WorldLoad of the process finds flyerBaseY still 0; a later one
// finds what an earlier one wrote. The same draws give heights that differ by
// exactly the base.
TEST_F(FlyersTest, FlyerHeightsFollowTheBaseAsTheTableHoldsItAtPlacement) {
  // Level 3 is used so that the base height must come from row 3, not row 0. The generator state
  // is saved so that the second placement replays exactly the same draws.
  game.level = 3;
  const std::uint32_t start = RandomState();
  PlaceFlyers(game);
  const FlyerState first = game.flyers;
  for (int j = 1; j < FlyerSlots; ++j) {
    EXPECT_EQ(first.flyerX[j], -700.0f);
    EXPECT_GE(first.flyerY[j], 0.0f);
    EXPECT_LT(first.flyerY[j], 600.0f);
    EXPECT_GE(first.flyerSpeed[j], 2);
    EXPECT_LE(first.flyerSpeed[j], 5);
    EXPECT_GE(first.flyerPictureIndex[j], 1);
    EXPECT_LE(first.flyerPictureIndex[j], 8);
  }
  EXPECT_EQ(first.flyerX[0], -400.0f);

  // Row 0 is poisoned with 9999, so reading the wrong level's base would show as a 9999 offset
  // instead of 500.
  game.levels.flyerBaseY[3] = 500;
  game.levels.flyerBaseY[0] = 9999; // another level's row must not be read
  SetRandomState(start);
  PlaceFlyers(game);
  for (int j = 1; j < FlyerSlots; ++j) {
    EXPECT_FLOAT_EQ(game.flyers.flyerY[j], first.flyerY[j] + 500) << "flyer " << j;
    EXPECT_EQ(game.flyers.flyerSpeed[j], first.flyerSpeed[j]);
    EXPECT_EQ(game.flyers.flyerPictureIndex[j], first.flyerPictureIndex[j]);
  }
}

// The bug's height, speed; then per flyer height, speed, picture.
TEST_F(FlyersTest, FlyerPlacementDrawsInOrder) {
  // Lists the draw ranges in the order PlaceFlyers must make them. The bug takes a height of 600
  // and a speed of 4. Each flyer then takes a height of 600, a speed of 4 and a picture of 8,
  // giving 2 + 3 × (FlyerSlots - 1) draws.
  std::vector<double> ranges = {600, 4};
  for (int j = 1; j < FlyerSlots; ++j) ranges.insert(ranges.end(), {600, 4, 8});
  const std::uint32_t before = RandomState();
  // PeekDraws restores the state afterwards, so PlaceFlyers receives these same values.
  const std::vector<double> d = PeekDraws(ranges);
  PlaceFlyers(game);
  EXPECT_FLOAT_EQ(game.flyers.flyerY[0], static_cast<float>(d[0]));
  EXPECT_EQ(game.flyers.flyerSpeed[0], static_cast<int>(1 + d[1]));
  for (int j = 1; j < FlyerSlots; ++j) {
    // Flyer j's three draws start at index 2 + 3(j - 1). Flyer 1 uses d[2..4] and flyer 2 uses
    // d[5..7].
    const std::size_t k = 2 + 3 * static_cast<std::size_t>(j - 1);
    EXPECT_FLOAT_EQ(game.flyers.flyerY[j], static_cast<float>(d[k]));
    EXPECT_EQ(game.flyers.flyerSpeed[j], static_cast<int>(2 + d[k + 1]));
    EXPECT_EQ(game.flyers.flyerPictureIndex[j], static_cast<int>(1 + d[k + 2]));
  }
  // The state must equal the one reached after exactly ranges.size() draws from the starting
  // state. An extra or a missing draw would shift every later random value in the game.
  EXPECT_EQ(RandomState(), StateAfter(ranges.size(), before)); // no draw more or less
}

TEST_F(FlyersTest, CloudsDrawTheirHeightBeforeTheirX) {
  std::vector<double> ranges;
  // Each cloud draws a height range of 800, then an x range of 1000, one cloud at a time. Cloud i
  // therefore reads d[2i] for y (plus 400) and d[2i+1] for x (minus 200).
  for (int i = 0; i < CloudCount; ++i) ranges.insert(ranges.end(), {800, 1000});
  const std::vector<double> d = PeekDraws(ranges);
  PlaceClouds(game);
  for (int i = 0; i < CloudCount; ++i) {
    EXPECT_EQ(game.flyers.cloudY[i], static_cast<int>(400 + d[2 * i]));
    EXPECT_EQ(game.flyers.cloudX[i], static_cast<int>(-200 + d[2 * i + 1]));
  }
}

// Three kinds at placement: a turbo only ever follows a pick-up.
TEST_F(FlyersTest, PlacedBonusIsNeverTurbo) {
  // Uses 300 placements so each of the three kinds is very likely to appear. ASSERT stops at the
  // first bad item instead of reporting up to 300 failures. The x range [-3000, 0) and the y range
  // [500, 1200) match draws of 3000 and 700.
  for (int n = 0; n < 300; ++n) {
    PlaceBonusItem(game);
    ASSERT_GE(game.flyers.bonusKind, 0);
    ASSERT_LE(game.flyers.bonusKind, 2);
    ASSERT_GE(game.flyers.bonusX, -3000.0f);
    ASSERT_LT(game.flyers.bonusX, 0.0f);
    ASSERT_GE(game.flyers.bonusY, 500.0f);
    ASSERT_LT(game.flyers.bonusY, 1200.0f);
  }
}

TEST_F(FlyersTest, LevelStartSetsOnlyTheFirstTwoHeights) {
  // Places the flyers first, so the "before" copy holds real drawn heights to compare against.
  PlaceFlyers(game);
  const FlyerState before = game.flyers;
  const double r = PeekDraws({700})[0];
  LevelStartFlyers(game);
  // The bug's height is fixed at 900 and costs no draw. Only flyer 1 consumes a draw, with range
  // 700.
  EXPECT_EQ(game.flyers.flyerY[0], 900.0f);
  EXPECT_FLOAT_EQ(game.flyers.flyerY[1], static_cast<float>(r));
  for (int j = 2; j < FlyerSlots; ++j) EXPECT_EQ(game.flyers.flyerY[j], before.flyerY[j]);
  EXPECT_EQ(game.flyers.flyerX, before.flyerX);
}

//------------------------------------------------------------------------------
// Movement
//------------------------------------------------------------------------------

TEST_F(FlyersTest, FlyersBeyondTheCountNeverMove) {
  // Only flyers 1 and 2 are active on level 0. speedX -3 pushes every object right by its speed
  // plus 3, so moved flyers keep crossing the limit and being reset.
  game.levels.flyerCount[0] = 2;
  PlaceFlyers(game);
  const FlyerState placed = game.flyers;
  game.ship.speedX = -3; // everything drifts right and keeps being put back
  for (int frame = 0; frame < 2000; ++frame) FlyerStep(game);
  // The resting flyers keep their x of -700, their height and their speed, even across 2000
  // frames.
  for (int j = 3; j < FlyerSlots; ++j) {
    EXPECT_EQ(game.flyers.flyerX[j], -700.0f) << "flyer " << j;
    EXPECT_EQ(game.flyers.flyerY[j], placed.flyerY[j]);
    EXPECT_EQ(game.flyers.flyerSpeed[j], placed.flyerSpeed[j]);
  }
  EXPECT_NE(game.flyers.flyerX[1], -700.0f);
  EXPECT_NE(game.flyers.flyerX[2], -700.0f);
}

// Each object's own drift against speedX: equal values hold it still.
TEST_F(FlyersTest, ObjectsStandStillWhenSpeedMatchesTheirDrift) {
  // Every object's step adds its own drift minus speedX. The bug and the bonus drift 1, the clouds
  // drift 2 and the flyers drift their flyerSpeed (3 here). Setting speedX to each drift in turn
  // should leave every position unchanged.
  game.flyers.flyerX = {100, 200, 300, 400, 500, 600, 700, 800, 900};
  game.flyers.flyerSpeed = {0, 3, 3, 3, 3, 3, 3, 3, 3};
  game.flyers.cloudX = {10, 20, 30, 40, 50, 60};
  game.flyers.bonusX = -1500;

  game.ship.speedX = 1;
  AlienBugMove(game);
  BonusItemStep(game);
  EXPECT_EQ(game.flyers.flyerX[0], 100.0f);
  EXPECT_EQ(game.flyers.bonusX, -1500.0f);

  game.ship.speedX = 2;
  CloudStep(game);
  EXPECT_EQ(game.flyers.cloudX[0], 10);
  EXPECT_EQ(game.flyers.cloudX[5], 60);

  game.ship.speedX = 3;
  FlyerStep(game);
  // Flyer j started at 100(j + 1), so an unchanged position proves that speed 3 minus speedX 3
  // moves it by 0.
  for (int j = 1; j < FlyerSlots; ++j) EXPECT_EQ(game.flyers.flyerX[j], 100.0f * (j + 1));
}

struct CloudCase {
  // Starting cloudX, the ship's speedX, and the cloudX expected after one CloudStep.
  int x;
  float speedX;
  int expected;
};

// Reuses the FlyersTest setup with one CloudCase per instantiated test.
class CloudTruncation : public FlyersTest, public ::testing::WithParamInterface<CloudCase> {};

// All clouds start at the same x. y is fixed at 123 so that any respawn, which redraws y, would
// show.
TEST_P(CloudTruncation, MovesInWholePixelsTowardZero) {
  const CloudCase c = GetParam();
  game.flyers.cloudX.fill(c.x);
  game.flyers.cloudY.fill(123);
  game.ship.speedX = c.speedX;
  CloudStep(game);
  for (int i = 0; i < CloudCount; ++i) {
    EXPECT_EQ(game.flyers.cloudX[i], c.expected);
    EXPECT_EQ(game.flyers.cloudY[i], 123);
  }
}

// The expected value is int(x + 2 - speedX), truncated toward zero. For example, -10 + 2 - 2.5 =
// -10.5 becomes -10, not -11. The limit case shows that a cloud landing exactly on 1424 is not
// wrapped. A cloud that has gone left of the screen is never brought back from that side.
INSTANTIATE_TEST_SUITE_P(Cases, CloudTruncation,
                         ::testing::Values(CloudCase{10, 1.5f, 10},    // int(10.5)
                                           CloudCase{-10, 1.5f, -9},   // int(-9.5)
                                           CloudCase{10, -0.5f, 12},   // int(12.5)
                                           CloudCase{-10, 2.5f, -10},  // int(-10.5)
                                           CloudCase{1422, 0, 1424},   // the limit itself stays
                                           CloudCase{-5000, 5, -5003})); // gone left: stays gone

TEST_F(FlyersTest, CloudPastTheRightLimitComesBackLeftWithANewHeight) {
  // With speedX at 0, 1423 + 2 = 1425 lands past the limit of 1424, so every cloud wraps within
  // this one step.
  game.flyers.cloudX.fill(1423);
  game.flyers.cloudY.fill(0);
  // Each wrapped cloud makes one draw with range 700 for its new height, and x resets to a fixed
  // -400 without a draw.
  std::vector<double> ranges(CloudCount, 700);
  const std::vector<double> d = PeekDraws(ranges);
  CloudStep(game);
  for (int i = 0; i < CloudCount; ++i) {
    EXPECT_EQ(game.flyers.cloudX[i], -400);
    EXPECT_EQ(game.flyers.cloudY[i], static_cast<int>(300 + d[i]));
  }
}

TEST_F(FlyersTest, AlienBugIsPutBackOnlyPastTheRightLimit) {
  // 1423 + 1 = 1424 sits exactly at the limit and is not reset. The next move to 1425 is reset to
  // a fixed (-800, 800) without any draw.
  game.flyers.flyerX[0] = 1423;
  game.flyers.flyerY[0] = 55;
  AlienBugMove(game);
  EXPECT_EQ(game.flyers.flyerX[0], 1424.0f);
  EXPECT_EQ(game.flyers.flyerY[0], 55.0f);
  AlienBugMove(game);
  EXPECT_EQ(game.flyers.flyerX[0], -800.0f);
  EXPECT_EQ(game.flyers.flyerY[0], 800.0f);

  // speedX 5 gives a drift of 1 - 5 = -4 a frame, so 1000 moves take the bug from -800 to -4800
  // with no wrap on the left.
  game.ship.speedX = 5; // leaving on the left: never put back on the right
  for (int n = 0; n < 1000; ++n) AlienBugMove(game);
  EXPECT_EQ(game.flyers.flyerX[0], -800.0f - 4000.0f);
}

TEST_F(FlyersTest, FlyerPastTheRightLimitIsPutBackWithFreshDraws) {
  // Only flyer 1 is active. A base of 400 checks that respawn heights also add flyerBaseY of the
  // current level.
  game.levels.flyerCount[0] = 1;
  game.levels.flyerBaseY[0] = 400;
  // Flyers have a right limit of 1524. At speed 2, 1522 reaches 1524 and stays; 1526 on the next
  // step triggers the reset.
  game.flyers.flyerX[1] = 1522;
  game.flyers.flyerSpeed[1] = 2;
  FlyerStep(game);
  EXPECT_EQ(game.flyers.flyerX[1], 1524.0f); // at the limit: not yet
  const std::vector<double> d = PeekDraws({600, 4, 8});
  FlyerStep(game);
  // After the reset, x is a fixed -700, and the three fresh draws set height (base + d0), speed (2
  // + d1) and picture (1 + d2).
  EXPECT_EQ(game.flyers.flyerX[1], -700.0f);
  EXPECT_FLOAT_EQ(game.flyers.flyerY[1], static_cast<float>(400 + d[0]));
  EXPECT_EQ(game.flyers.flyerSpeed[1], static_cast<int>(2 + d[1]));
  EXPECT_EQ(game.flyers.flyerPictureIndex[1], static_cast<int>(1 + d[2]));
}

TEST_F(FlyersTest, BonusPastTheRightLimitIsReplacedByOneOfThreeKinds) {
  // 2999.5 + 1 lands past the bonus's right limit. Kind 3 is set first so that the test shows the
  // replacement draws from three kinds, with range 3 and no turbo.
  game.flyers.bonusX = 2999.5f;
  game.flyers.bonusKind = 3;
  const std::vector<double> d = PeekDraws({3, 3000, 700});
  BonusItemStep(game);
  EXPECT_EQ(game.flyers.bonusKind, static_cast<int>(d[0]));
  EXPECT_FLOAT_EQ(game.flyers.bonusX, static_cast<float>(-3000 + d[1]));
  EXPECT_FLOAT_EQ(game.flyers.bonusY, static_cast<float>(500 + d[2]));
}

//------------------------------------------------------------------------------
// Bonus pick-up
//------------------------------------------------------------------------------

class BonusContactTest : public FlyersTest {
protected:
  // A 40×40 ship and a 10×10 item. All bonus kinds share one picture, so contact depends only on
  // position, never on kind.
  void SetUp() override {
    FlyersTest::SetUp();
    ship = SolidPicture("ship", 40, 40);
    item = SolidPicture("item", 10, 10);
    // SolidPicture returns NullObject when the PNG cannot be written. Stopping here avoids contact
    // tests that silently never touch.
    ASSERT_NE(ship, NullObject);
    ASSERT_NE(item, NullObject);
    game.assets.shipPictures[0] = ship;
    game.assets.bonusPictures.fill(item);
    game.assets.bonus = flyer_fixtures::ToneClip("bonus", 0);
    ASSERT_NE(game.assets.bonus, NullObject);
    game.assets.scoreChannel = CreateAudioChannel();
    // Health 37 and score 200 are away from every effect's result, so each effect shows as a
    // change.
    game.ship.health = 37;
    game.score = 200;
  }

  // The item's centre at (x, y) on the screen after this frame's move of +1.
  void PutItemAt(int x, int y) {
    // x - 1 cancels the +1 move that BonusItemStep makes while speedX is 0. y is measured down
    // from terrainY. For example, PutItemAt(512, 384) gives bonusX 511 and bonusY 616.
    game.flyers.bonusX = static_cast<float>(x - 1);
    game.flyers.bonusY = game.layers.terrainY - static_cast<float>(y);
  }

  TImage ship = NullObject, item = NullObject;
};

struct BonusCase {
  // The ship's and game's values expected after picking up an item of this kind, starting from
  // health 37 and score 200.
  int kind;
  int health, score;
  float shipScale, turbo;
};

class BonusEffects : public BonusContactTest, public ::testing::WithParamInterface<BonusCase> {};

// Each effect sets its value; none adds to an earlier one.
TEST_P(BonusEffects, PickUpGivesTheEffectOfItsKind) {
  const BonusCase c = GetParam();
  // The turbo case starts with turbo already at 2, so a result of 2 shows that the pick-up sets
  // the value rather than adding to it. Every other case starts from 0.
  game.ship.turbo = c.kind == 3 && c.turbo == 2 ? 2.0f : 0.0f;
  game.flyers.bonusKind = c.kind;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.ship.health, c.health);
  EXPECT_EQ(game.score, c.score);
  EXPECT_EQ(game.ship.shipScale, c.shipScale);
  EXPECT_EQ(game.ship.turbo, c.turbo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BonusEffects,
                         ::testing::Values(BonusCase{0, 100, 200, 1.0f, 0.0f},
                                           BonusCase{1, 37, 1700, 1.0f, 0.0f},
                                           BonusCase{2, 37, 200, 0.5f, 0.0f},
                                           BonusCase{3, 37, 200, 1.0f, 2.0f}));

TEST_F(BonusContactTest, TurboOnTurboStaysAtTwoAndHealthIsSetNotAdded) {
  game.ship.turbo = 2;
  game.flyers.bonusKind = 3;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.ship.turbo, 2.0f);

  // A health of 140 drops to 100, so this pick-up can also lower health.
  game.ship.health = 140;
  game.flyers.bonusKind = 0;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.ship.health, 100);
}

// Sound first, then the effect, then a new item drawn from all four kinds.
TEST_F(BonusContactTest, PickUpPlaysTheSoundAndPlacesANewItemLeftOfTheScreen) {
  game.flyers.bonusKind = 1;
  PutItemAt(512, 384);
  // The replacement after a pick-up draws the kind from 4 values, unlike placement and right-edge
  // replacement, which draw from 3. It then draws x from 3000 and y from 700.
  const std::vector<double> d = PeekDraws({4, 3000, 700});
  BonusItemStep(game);
  EXPECT_EQ(game.score, 1700);
  EXPECT_EQ(game.flyers.bonusKind, static_cast<int>(d[0]));
  EXPECT_FLOAT_EQ(game.flyers.bonusX, static_cast<float>(-3000 + d[1]));
  EXPECT_FLOAT_EQ(game.flyers.bonusY, static_cast<float>(500 + d[2]));
  // The bonus clip must still be playing on the score channel after the step.
  EXPECT_EQ(IsPlaybackActive(game.assets.scoreChannel), 1);
}

TEST_F(BonusContactTest, AllFourKindsFollowPickUps) {
  // Each iteration moves the new item back onto the ship, so every step is a pick-up followed by a
  // fresh draw of the kind. Indexing seen by bonusKind relies on the draw staying below
  // BonusKinds.
  bool seen[BonusKinds] = {};
  for (int n = 0; n < 200; ++n) {
    PutItemAt(512, 384);
    BonusItemStep(game);
    seen[game.flyers.bonusKind] = true;
  }
  for (int k = 0; k < BonusKinds; ++k) EXPECT_TRUE(seen[k]) << "kind " << k;
}

// One contact probe: the item's offset, the ship's size and tilt, and whether the pick-up should
// happen.
struct ContactCase {
  int dx, dy;        // item centre relative to the ship's
  float shipScale;
  float speedX;      // also the ship's rotation in degrees
  bool touches;
};

class BonusContactShape : public BonusContactTest,
                          public ::testing::WithParamInterface<ContactCase> {};

// The ship's test picture is turned by speedX and scaled by shipScale.
TEST_P(BonusContactShape, ContactFollowsTheShipsSizeAndTilt) {
  const ContactCase c = GetParam();
  game.ship.shipScale = c.shipScale;
  game.ship.speedX = c.speedX;
  game.flyers.bonusKind = 1;
  PutItemAt(512 + c.dx, 384 + c.dy);
  // With speedX nonzero, the item moves 1 - speedX, so adding speedX on top of PutItemAt's -1
  // leaves it exactly at the intended spot. For speedX 45, bonusX goes from 511 + 45 = 556 to 512.
  game.flyers.bonusX += c.speedX; // undo this frame's scroll
  BonusItemStep(game);
  // Kind 1 is used because its +1500 to the score is an easy sign of contact.
  EXPECT_EQ(game.score == 1700, c.touches);
}

// The ship reaches 20 px from its centre at scale 1 and 10 px at scale 0.5, and the item reaches 5
// px. So dx 22 puts the item's near edge at 17: inside 20, but outside 10. dx 12 puts it at 7,
// inside 10. dy 26 puts it at 21, just outside 20 when upright, but inside the 20√2 ≈ 28 px corner
// at 45 degrees.
INSTANTIATE_TEST_SUITE_P(Cases, BonusContactShape,
                         ::testing::Values(ContactCase{22, 0, 1.0f, 0, true},
                                           ContactCase{22, 0, 0.5f, 0, false},
                                           ContactCase{12, 0, 0.5f, 0, true},
                                           ContactCase{0, 26, 1.0f, 0, false},
                                           // 45 degrees: the corner reaches 28 px out
                                           ContactCase{0, 26, 1.0f, 45, true}));

// The gear-up ship picture is removed, so a touch can only come from picture 1, which is used once
// gearDown[0] is set.
TEST_F(BonusContactTest, TheLoweredGearTestsShipPictureOne) {
  game.assets.shipPictures[0] = NullObject;
  game.assets.shipPictures[1] = ship;
  game.flyers.bonusKind = 1;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.score, 200); // gear up: picture 0, which is empty here

  game.ship.gearDown[0] = 1;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.score, 1700);
}

TEST_F(BonusContactTest, NoPictureMeansNoContactAndNoCrash) {
  // With no item picture, the step must skip the contact test instead of failing. The unchanged
  // score shows that no pick-up happened.
  game.assets.bonusPictures.fill(NullObject);
  game.flyers.bonusKind = 1;
  PutItemAt(512, 384);
  BonusItemStep(game);
  EXPECT_EQ(game.score, 200);
}

// Small ship and turbo last until the next Delivery.
TEST_F(BonusContactTest, SmallShipAndTurboEndAtTheNextDelivery) {
  // Collects the small-ship and turbo effects through two real pick-ups before checking how long
  // they last.
  game.flyers.bonusKind = 2;
  PutItemAt(512, 384);
  BonusItemStep(game);
  game.flyers.bonusKind = 3;
  PutItemAt(512, 384);
  BonusItemStep(game);
  ASSERT_EQ(game.ship.shipScale, 0.5f);
  ASSERT_EQ(game.ship.turbo, 2.0f);

  // Each pick-up placed a new item somewhere in [-3000, 0). A fixed -2000 only reaches -1900 in
  // 100 frames, so nothing is picked up and the effects must persist on their own.
  game.flyers.bonusX = -2000; // out of reach: the effects stay frame after frame
  for (int frame = 0; frame < 100; ++frame) BonusItemStep(game);
  EXPECT_EQ(game.ship.shipScale, 0.5f);
  EXPECT_EQ(game.ship.turbo, 2.0f);

  // Sets up a job whose crate is aboard and whose destination is 2, so that Delivery(game, 2)
  // completes it. That completion resets shipScale to 1 and turbo to 0.
  game.levels.jobFrom[0] = -1; // the crate is aboard
  game.levels.jobTo[0] = 2;
  Delivery(game, 2);
  EXPECT_EQ(game.ship.shipScale, 1.0f);
  EXPECT_EQ(game.ship.turbo, 0.0f);
}

//------------------------------------------------------------------------------
// Flyer crashes, through the terrain step's CrashCheck
//------------------------------------------------------------------------------

class FlyerCrashTest : public FlyersTest {
protected:
  // Every flyer uses one 30×30 picture. The terrain tiles are moved to -5000 so that any crash
  // response comes from a flyer, not from the ground. All flyers rest at x -700, out of the ship's
  // way.
  void SetUp() override {
    FlyersTest::SetUp();
    game.assets.shipPictures[0] = SolidPicture("crash_ship", 40, 40);
    game.assets.flyerPictures.fill(SolidPicture("crash_flyer", 30, 30));
    game.layers.terrainTileX = {-5000, -5000, -5000}; // no terrain under the ship
    game.flyers.flyerX.fill(-700);
    game.flyers.flyerY.fill(0);
    game.flyers.flyerPictureIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    game.levels.flyerCount[0] = 2;
    // Sets the ship's speeds, worldY 310 and safeWorldY 300, so each part of the crash response
    // shows as a distinct change: the speeds reverse or change and worldY is pulled back to 300.
    game.job.jobClock = MillisecondClock();
    game.ship.health = 100;
    game.ship.speedX = 2;
    game.ship.speedY = -1;
    game.ship.liftSpeed = -0.5f;
    game.ship.worldY = 310;
    game.layers.safeWorldY = 300;
  }

  // Puts flyer j at the ship's test point (512, 384). There is no movement compensation, because
  // TerrainLayer is called without FlyerStep.
  void FlyerAtTheShip(int j) {
    game.flyers.flyerX[j] = 512;
    game.flyers.flyerY[j] = game.layers.terrainY - 384;
  }
};

// A flyer is met in all three tiles' tests: three responses, one health loss.
// Flyers beyond flyerCount rest unmoved, but are tested like the others.
TEST_F(FlyerCrashTest, AFlyerAloneBouncesTheShipThreeTimesAndCostsTenOnce) {
  // Flyers 5 and 8 lie beyond flyerCount 2 yet must still collide. Each pass resets the Game and
  // re-runs SetUp, so every index starts from the same ship state.
  for (int j : {1, 2, 5, 8}) {
    game = Game();
    SetUp();
    FlyerAtTheShip(j);
    TerrainLayer(game);
    // Health drops by 10 only once. speedX 2 ends at -2 after an odd number of flips. The speedY
    // result 3.375, the liftSpeed of 1 and the worldY pulled back to safeWorldY 300 come from the
    // three responses together.
    EXPECT_EQ(game.ship.health, 90) << "flyer " << j;
    EXPECT_EQ(game.ship.invulnerable, 1);
    EXPECT_EQ(game.ship.speedX, -2.0f);
    EXPECT_FLOAT_EQ(game.ship.speedY, 3.375f);
    EXPECT_EQ(game.ship.liftSpeed, 1.0f);
    EXPECT_EQ(game.ship.worldY, 300.0f);
  }
}

TEST_F(FlyerCrashTest, TheAlienBugAndRestingFlyersNeverHit) {
  // The bug sits on the ship, and FlyerStep keeps flyers 1 and 2 moving. Flyers 3 and up stay at
  // -700.
  game.flyers.flyerX[0] = 512;
  game.flyers.flyerY[0] = game.layers.terrainY - 384;
  for (int frame = 0; frame < 100; ++frame) {
    FlyerStep(game);
    TerrainLayer(game);
  }
  // After 100 frames, health and speedY are unchanged, so no crash response ran.
  EXPECT_EQ(game.ship.health, 100);
  EXPECT_EQ(game.ship.speedY, -1.0f);
}

} // namespace

// What the HUD, the explosion and the name entry put into the back buffer,
// read back pixel by pixel from the software renderer on the headless backend.
#include "game/effects.h"
#include "game/high_scores.h"
#include "game/hud.h"
#include "tests/support/replay.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int Width = 1024, Height = 768;

std::uint32_t Rgb32(int r, int g, int b) {
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHeadlessTestDisplay());
    SetDrawBlend(BlendTranslucent); // as every PlayLoop pass sets it
    game = std::make_unique<Game>();
    game->ship.shipScale = 1;
    game->levels.jobFrom[0] = 2;
  }
  void TearDown() override { CloseDisplay(); }

  std::vector<std::uint32_t> BackBuffer() {
    std::vector<std::uint32_t> pixels(Width * Height);
    EXPECT_TRUE(ReadDrawBuffer(pixels.data(), Width, Height));
    return pixels;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y) * Width + x] | 0xFF000000u;
  }

  std::unique_ptr<Game> game;
};

TEST(HealthBar, WidthAndColourFollowHealth) {
  const struct {
    int health, width, r, g;
  } cases[] = {{100, 202, 35, 220}, {50, 102, 135, 110}, {0, 2, 235, 0}, {-1, 0, 237, -2}, {-10, -18, 255, -22}};
  for (const auto& c : cases) {
    EXPECT_EQ(HealthBarWidth(c.health), c.width) << c.health;
    const Rgb colour = HealthBarColour(c.health);
    EXPECT_EQ(colour.r, c.r) << c.health;
    EXPECT_EQ(colour.g, c.g) << c.health;
    EXPECT_EQ(colour.b, 0) << c.health;
  }
}

TEST(JobSeconds, WholeSecondsAcrossAWrapOfTheClock) {
  const struct {
    int now, stamp, seconds;
  } cases[] = {{999, 0, 0},           {1000, 0, 1},         {41999, 2000, 39},
               {INT_MIN + 499, INT_MAX - 500, 1}, // the clock wrapped in between
               {-5, -3005, 3},        {0, 1500, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(JobSecondsSince(c.now, c.stamp), c.seconds) << c.now << " - " << c.stamp;
}

// The bar as drawn: its colour after clamping, and where it ends. A negative
// width grows to the left of the corner at x 254.
TEST_F(Screen, HealthBarIsDrawnWithItsWidthAndClampedColour) {
  const struct {
    int health, firstX, lastX;
    std::uint32_t colour;
  } cases[] = {{100, 254, 455, Rgb32(35, 220, 0)},
               {50, 254, 355, Rgb32(135, 110, 0)},
               {0, 254, 255, Rgb32(235, 0, 0)},
               {-10, 236, 253, Rgb32(255, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.health);
    ClearDrawBuffer();
    game->ship.health = c.health;
    HudPanel(*game);
    const auto p = BackBuffer();
    EXPECT_EQ(At(p, c.firstX, 20), c.colour);
    EXPECT_EQ(At(p, c.lastX, 20), c.colour);
    EXPECT_EQ(At(p, c.lastX, 10), c.colour);
    EXPECT_EQ(At(p, c.lastX, 32), c.colour);
    EXPECT_EQ(At(p, c.firstX - 1, 20), Rgb32(0, 0, 0));
    EXPECT_EQ(At(p, c.lastX + 1, 20), Rgb32(0, 0, 0));
    EXPECT_EQ(At(p, c.lastX, 33), Rgb32(0, 0, 0));
  }
}

TEST_F(Screen, HealthMinusOneDrawsNoBar) {
  game->ship.health = -1;
  HudPanel(*game);
  const auto p = BackBuffer();
  for (int x = 230; x < 470; ++x) ASSERT_EQ(At(p, x, 20), Rgb32(0, 0, 0)) << x;
}

TEST_F(Screen, HudLeavesWhiteOpaqueUnturnedUnscaledState) {
  game->ship.health = 100;
  HudPanel(*game);
  // A rectangle drawn now shows the state the HUD left.
  SetDrawBlend(BlendTranslucent);
  RenderRect(10, 700, 4, 4);
  const auto p = BackBuffer();
  EXPECT_EQ(At(p, 13, 703), Rgb32(255, 255, 255));
  EXPECT_EQ(At(p, 14, 703), Rgb32(0, 0, 0));
}

TEST_F(Screen, RadioCallsOncePerLevelAndOnlyBeforeTheFirstDelivery) {
  const struct {
    int delivered, playedBefore, playedAfter;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {2, 0, 0}};
  for (const auto& c : cases) {
    game->deliveredCount = c.delivered;
    game->job.radioPlayed = c.playedBefore;
    CustomerMessage(*game);
    EXPECT_EQ(game->job.radioPlayed, c.playedAfter) << "delivered " << c.delivered;
  }
}

TEST_F(Screen, HudWorksOutJobSecondsFromTheClock) {
  game->job.jobClock = MillisecondClock() - 2500;
  HudPanel(*game);
  EXPECT_EQ(game->job.jobSeconds, 2);
}

// The first character of `text` as drawn unscaled at (x, y): its cell matches
// the font's glyph pixel for pixel.
void ExpectCharAt(const std::vector<std::uint32_t>& p, char c, int x, int y) {
  for (int gy = 0; gy < FontCellHeight; ++gy)
    for (int gx = 0; gx < FontAdvance; ++gx) {
      const bool lit = (p[static_cast<std::size_t>(y + gy) * Width + x + gx] & 0xFFFFFFu) != 0;
      ASSERT_EQ(lit, GlyphPixel(static_cast<unsigned char>(c), gx, gy))
          << "'" << c << "' at " << x << "," << y << " pixel " << gx << "," << gy;
    }
}

TEST_F(Screen, FifteenRowsOfPlaceNameAndScore) {
  SetDrawBlend(BlendAlphaTest); // as the title screen draws them
  for (int i = 0; i < ScoreRows; ++i) {
    game->scores.highScore[i] = i == 14 ? 0 : 9000 + i;
    game->scores.highName[i] = i == 3 ? "" : std::string(1, static_cast<char>('A' + i));
  }
  DrawScoreRows(*game);
  const auto p = BackBuffer();
  for (int i = 0; i < ScoreRows; ++i) {
    SCOPED_TRACE(i);
    const int y = 350 + 18 * i;
    ExpectCharAt(p, IntToString(i + 1)[0], 575, y);
    ExpectCharAt(p, i == 3 ? ' ' : static_cast<char>('A' + i), 595, y);
    ExpectCharAt(p, i == 14 ? '0' : '9', 790, y);
  }
  // Nothing below the fifteenth row, at y 602.
  for (int y = 602 + FontCellHeight; y < Height; ++y)
    for (int x = 560; x < 900; ++x) ASSERT_EQ(p[static_cast<std::size_t>(y) * Width + x] & 0xFFFFFFu, 0u) << x << "," << y;
}

// Runs a whole explosion as play frames do: cleared after every frame but
// the last, which is drawn and never shown.
void Explode(Game& game) {
  ShipExplosionSetup(game);
  game.ship.health = -1;
  DeathCheck(game);
  while (!ShipExplosion(game)) {
    HudPanel(game);
    ClearDrawBuffer();
  }
}

bool AllWhite(const std::vector<std::uint32_t>& frame) {
  return !frame.empty() &&
         std::all_of(frame.begin(), frame.end(), [](std::uint32_t c) { return (c | 0xFF000000u) == 0xFFFFFFFFu; });
}

TEST_F(Screen, ExplosionLeavesAnOpaqueWhiteFlash) {
  Explode(*game);
  EXPECT_TRUE(AllWhite(BackBuffer()));
}

TEST_F(Screen, FirstNameEntryPassAfterAnExplosionIsAllWhite) {
  FlareBurstSetup(*game);
  Explode(*game);
  HeadlessPressKey(KeyEnter, true);
  HeadlessPressKey(KeyEnter, false);
  NameEntry(*game);
  EXPECT_EQ(HeadlessFramesShown(), 1);
  EXPECT_TRUE(AllWhite(HeadlessShownFrame()));
}

TEST_F(Screen, FirstNameEntryPassAfterEscapeIsNotWhite) {
  FlareBurstSetup(*game);
  HeadlessPressKey(KeyEnter, true);
  HeadlessPressKey(KeyEnter, false);
  NameEntry(*game);
  ASSERT_EQ(HeadlessFramesShown(), 1);
  EXPECT_FALSE(AllWhite(HeadlessShownFrame()));
  EXPECT_EQ(HeadlessShownFrame()[0] | 0xFF000000u, Rgb32(0, 0, 0));
}

} // namespace

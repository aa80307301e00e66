// Weather: seeding, the particle steps, the sounds and one drawn frame of each
// kind through the software renderer, on a hand-built Game.
#include "game/weather.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/unit/flyer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each kind turns on exactly one of the level's three weather switches in TurnOn.
enum class Kind { Rain, Snow, Storm };

using flyer_fixtures::PeekDraws;

// A full-screen picture, the same 1024 x 768 as the buffer DrawFrame reads.
TImage SolidPicture(const std::string& name, std::uint32_t rgb) {
  return flyer_fixtures::SolidPicture("weather_" + name, 1024, 768, rgb);
}

// Opens a fresh headless display for each test and works on level 2 of a default-built Game.
class WeatherTest : public ::testing::Test {
protected:
  void SetUp() override {
    OpenHeadlessTestDisplay();
    // Translucent blending lets a drawing's alpha mix it with what lies below, which the pixel
    // checks of the drawn frames rely on.
    SetDrawBlend(BlendTranslucent);
    // Every level table is read at index 2; TurnOn and the frame tests write only that slot.
    game.level = 2;
    game.soundEnabled = 1;
    // Every particle parked far above the screen, where it neither shows nor respawns.
    game.weather.y.fill(-5000);
  }
  void TearDown() override { CloseDisplay(); }

  // Clears the other two switches, so a test that changes kind mid-way really turns the previous
  // kind off.
  void TurnOn(Kind kind, float wind) {
    game.levels.rainOn[2] = kind == Kind::Rain;
    game.levels.snowOn[2] = kind == Kind::Snow;
    game.levels.stormOn[2] = kind == Kind::Storm;
    game.levels.wind[2] = wind;
  }

  // Zeroing offsetX and swayAmplitude leaves wind as the only sideways motion; swayPhase is left
  // as it is.
  void Particle(int i, int x, int y, int offsetY = 0, float alpha = 1) {
    WeatherState& w = game.weather;
    w.x[i] = x;
    w.y[i] = y;
    w.offsetY[i] = offsetY;
    w.offsetX[i] = 0;
    w.swayAmplitude[i] = 0;
    w.alpha[i] = alpha;
  }

  // One weather step on a cleared buffer, as the frame's earlier steps leave it.
  std::vector<std::uint32_t> DrawFrame() {
    ClearDrawBuffer();
    // White at alpha 1 stands in for whatever colour the earlier steps of a frame leave set.
    SetDrawColor(255, 255, 255);
    SetDrawAlpha(1);
    WeatherStep(game);
    // 1024 x 768 = 786,432 pixels, one row after another.
    std::vector<std::uint32_t> pixels(1024u * 768u);
    EXPECT_TRUE(ReadDrawBuffer(pixels.data(), 1024, 768));
    return pixels;
  }

  Game game;
};

// Red, green and blue of pixel (x, y), each within `tolerance` of the expected.
void ExpectPixel(const std::vector<std::uint32_t>& pixels, int x, int y, int r, int g, int b,
                 int tolerance = 3) {
  // Row-major index: pixel (600, 600) is entry 600 x 1024 + 600 = 615,000.
  const std::uint32_t p = pixels[static_cast<std::size_t>(y) * 1024u + static_cast<std::size_t>(x)];
  // Pixels are 0xRRGGBB: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
  const int pr = static_cast<int>((p >> 16) & 0xFF), pg = static_cast<int>((p >> 8) & 0xFF),
            pb = static_cast<int>(p & 0xFF);
  EXPECT_LE(std::abs(pr - r), tolerance) << "red at " << x << "," << y << " is " << pr;
  EXPECT_LE(std::abs(pg - g), tolerance) << "green at " << x << "," << y << " is " << pg;
  EXPECT_LE(std::abs(pb - b), tolerance) << "blue at " << x << "," << y << " is " << pb;
}

//------------------------------------------------------------------------------
// Seeding
//------------------------------------------------------------------------------

// The first pass's 500 draws are overwritten but still taken; the offsets and
// the sway phase are never seeded.
TEST_F(WeatherTest, SeedingTakesBothPassesAndKeepsTheCarriedOverFields) {
  // Marked with 7, 8 and 9 so the checks below show that WeatherSetup leaves these fields alone.
  game.weather.offsetX.fill(7);
  game.weather.offsetY.fill(8);
  game.weather.swayPhase.fill(9);
  // The expected draws are replayed from this state and then the state is put back, so
  // WeatherSetup meets the very same sequence.
  const std::uint32_t start = RandomState();
  // The first pass: one draw with bound 10 per particle.
  for (int i = 0; i < WeatherCount; ++i) RandomInRange(10);
  std::vector<double> second;
  for (int i = 0; i < WeatherCount; ++i)
    for (double n : {60.0, 1024.0, 1268.0, 10.0}) second.push_back(RandomInRange(n));
  const std::uint32_t end = RandomState();
  SetRandomState(start);

  WeatherSetup(game);

  // An equal end state proves that WeatherSetup took exactly as many draws as the replay, no more
  // and no fewer.
  EXPECT_EQ(RandomState(), end);
  const WeatherState& w = game.weather;
  for (int i = 0; i < WeatherCount; ++i) {
    // Four draws per particle, so particle 2 reads second[8] to second[11].
    const std::size_t k = 4 * static_cast<std::size_t>(i);
    ASSERT_EQ(w.swayAmplitude[i], static_cast<int>(second[k]));
    ASSERT_EQ(w.x[i], static_cast<int>(second[k + 1]));
    // The cast comes after the addition and truncates toward zero: -300 + 12.7 is -287.3, stored
    // as -287.
    ASSERT_EQ(w.y[i], static_cast<int>(-300 + second[k + 2]));
    // Divided in double precision and only then narrowed to float, the same way WeatherStep's
    // result must be reached for exact equality.
    ASSERT_EQ(w.alpha[i], static_cast<float>(second[k + 3] / 20));
    ASSERT_EQ(w.offsetX[i], 7);
    ASSERT_EQ(w.offsetY[i], 8);
    ASSERT_EQ(w.swayPhase[i], 9);
  }
}

//------------------------------------------------------------------------------
// Particles
//------------------------------------------------------------------------------

struct DriftCase {
  // The level's wind value.
  float wind;
  // The whole pixels a particle should move sideways in one step.
  int drift;
};

// Lets gtest print a failing parameter as its wind and drift.
std::ostream& operator<<(std::ostream& out, const DriftCase& c) {
  return out << "wind " << c.wind << " drift " << c.drift;
}

// The WeatherTest fixture run once for each DriftCase in the table below.
class WindDrift : public WeatherTest, public ::testing::WithParamInterface<DriftCase> {};

// wind x 500 from the 32-bit float at double precision: 0.02 and 0.03 lie
// just below their decimal values.
TEST_P(WindDrift, EveryKindMovesParticlesByAWholeNumberOfPixels) {
  // All three kinds must drift by the same amount; 0.035f times 500 is just over 17.5 and gives
  // 17, so the fraction is dropped, not rounded.
  for (Kind kind : {Kind::Rain, Kind::Snow, Kind::Storm}) {
    TurnOn(kind, GetParam().wind);
    // Put back at 100 for each kind, since the step before moved it.
    Particle(1, 100, 100);
    WeatherStep(game);
    EXPECT_EQ(game.weather.x[1], 100 + GetParam().drift) << "kind " << static_cast<int>(kind);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WindDrift,
                         ::testing::Values(DriftCase{0.0f, 0}, DriftCase{0.015f, 7},
                                           DriftCase{0.02f, 9}, DriftCase{0.03f, 14},
                                           DriftCase{0.031f, 15}, DriftCase{0.035f, 17}));

TEST_F(WeatherTest, SlotZeroIsNeverMoved) {
  // Seeds every particle, then copies the state so slot 0 can be compared after 180 steps.
  WeatherSetup(game);
  const WeatherState seeded = game.weather;
  for (Kind kind : {Kind::Rain, Kind::Snow, Kind::Storm}) {
    TurnOn(kind, 0.035f);
    // 60 steps of each kind at 0.035, the strongest wind in the drift table.
    for (int frame = 0; frame < 60; ++frame) WeatherStep(game);
  }
  const WeatherState& w = game.weather;
  // Slot 0 keeps its seeded position and alpha, and its offsets and phase stay 0.
  EXPECT_EQ(w.x[0], seeded.x[0]);
  EXPECT_EQ(w.y[0], seeded.y[0]);
  EXPECT_EQ(w.offsetX[0], 0);
  EXPECT_EQ(w.offsetY[0], 0);
  EXPECT_EQ(w.swayPhase[0], 0);
  EXPECT_EQ(w.alpha[0], seeded.alpha[0]);
  EXPECT_NE(w.offsetY[1] + w.y[1], seeded.y[1]); // the others did move
}

// Rain's sideways slide goes into offsetX, not x: after three steps offsetX is 18 and offsetY 57.
TEST_F(WeatherTest, RainSlidesSixPixelsAFrameEvenWithoutWind) {
  TurnOn(Kind::Rain, 0);
  Particle(1, 100, 100);
  for (int frame = 1; frame <= 3; ++frame) {
    WeatherStep(game);
    EXPECT_EQ(game.weather.x[1], 100);
    EXPECT_EQ(game.weather.offsetX[1], 6 * frame);
    EXPECT_EQ(game.weather.offsetY[1], 19 * frame);
  }
}

// With amplitude 0, snow moves 3 pixels down each step: offsetY is 3, 6, then 9.
TEST_F(WeatherTest, SnowWithoutSwayFallsStraightDown) {
  TurnOn(Kind::Snow, 0);
  Particle(1, 100, 100);
  for (int frame = 1; frame <= 3; ++frame) {
    WeatherStep(game);
    EXPECT_EQ(game.weather.x[1] + game.weather.offsetX[1], 100);
    EXPECT_EQ(game.weather.offsetY[1], 3 * frame);
  }
}

// The phase grows by the next draw with bound 5, as PeekDraws reports it, truncated: from 88 with
// a draw of 3.7 it becomes 91, and offsetX is SinDegrees(91) times 40, truncated.
TEST_F(WeatherTest, SwayFollowsThePhase) {
  TurnOn(Kind::Snow, 0);
  Particle(1, 100, 100);
  game.weather.swayAmplitude[1] = 40;
  game.weather.swayPhase[1] = 88;
  const double step = PeekDraws({5})[0];
  WeatherStep(game);
  const int phase = static_cast<int>(88 + step);
  EXPECT_EQ(game.weather.swayPhase[1], phase);
  EXPECT_EQ(game.weather.offsetX[1], static_cast<int>(SinDegrees(phase) * 40));
}

// Past the right edge a particle comes back at x 0 at its own height.
TEST_F(WeatherTest, ParticlesPastTheRightEdgeReturnAtTheLeftEdge) {
  // At wind 0.02 the drift is 9 pixels, so x 1020 goes past 1024 within one step.
  for (Kind kind : {Kind::Rain, Kind::Snow, Kind::Storm}) {
    TurnOn(kind, 0.02f);
    Particle(1, 1020, 300);
    game.weather.offsetX[1] = 6;
    WeatherStep(game);
    EXPECT_EQ(game.weather.x[1], 0) << "kind " << static_cast<int>(kind);
    EXPECT_EQ(game.weather.offsetX[1], 0);
    EXPECT_EQ(game.weather.y[1], 300);
  }
}

// Slot 1 falls from depth 766 to 785 in rain or to 769 in snow, past the bottom at 768; slot 2
// stays on screen. Fifty repeats try many different draws for the new height and alpha.
TEST_F(WeatherTest, RainAndSnowRespawnAboveTheScreenPastTheBottom) {
  for (Kind kind : {Kind::Rain, Kind::Snow}) {
    TurnOn(kind, 0);
    for (int n = 0; n < 50; ++n) {
      Particle(1, 100, 700, 66);
      Particle(2, 100, 700, 40); // 759 or 743: still on screen
      WeatherStep(game);
      const WeatherState& w = game.weather;
      ASSERT_EQ(w.offsetY[1], 0);
      ASSERT_GE(w.y[1], -300);
      ASSERT_LE(w.y[1], 0);
      ASSERT_GE(w.alpha[1], 0.0f);
      // The respawn alpha's upper bound depends on the kind: below 0.5 for rain, below 0.75 for
      // snow.
      ASSERT_LT(w.alpha[1], kind == Kind::Rain ? 0.5f : 0.75f);
      ASSERT_EQ(w.y[2], 700);
    }
  }
}

// Dust respawns when its depth exceeds 768 + r, r fresh per particle and
// frame, compared as doubles.
TEST_F(WeatherTest, StormDustRespawnsBelowTheEdgeByAFreshDraw) {
  // Storm dust moves 2 pixels down a step, so a particle placed at line - 2 lands exactly on the
  // line.
  TurnOn(Kind::Storm, 0);
  const std::uint32_t start = RandomState();
  // The second of the step's draws, bound 200, is the r that sets the respawn depth.
  const double r = PeekDraws({10, 200})[1];
  const int line = static_cast<int>(768 + r); // depth <= 768 + r: stays

  Particle(1, 100, line - 2);
  WeatherStep(game);
  EXPECT_EQ(game.weather.y[1] + game.weather.offsetY[1], line);

  // The same state replays the same r, so the same line applies to the particle one pixel lower.
  SetRandomState(start);
  // With r = 57.3 the line is 825: depth 825 is not past 825.3 and stays, depth 826 is past it and
  // respawns.
  Particle(1, 100, line - 1);
  WeatherStep(game);
  EXPECT_EQ(game.weather.offsetY[1], 0);
  EXPECT_LE(game.weather.y[1], 0);

  Particle(1, 100, 966); // 968 > 768 + any r below 200
  WeatherStep(game);
  EXPECT_EQ(game.weather.offsetY[1], 0);
}

//------------------------------------------------------------------------------
// Sounds
//------------------------------------------------------------------------------

class WeatherSoundTest : public WeatherTest {
protected:
  // Every test gets new one-second tone clips and its own rain and wind channels.
  void SetUp() override {
    WeatherTest::SetUp();
    game.assets.rain = flyer_fixtures::ToneClip("rain", 1);
    game.assets.wind = flyer_fixtures::ToneClip("wind", 1);
    ASSERT_NE(game.assets.rain, NullObject);
    ASSERT_NE(game.assets.wind, NullObject);
    game.assets.rainChannel = CreateAudioChannel();
    game.assets.windChannel = CreateAudioChannel();
  }
  // Whether each channel is playing, as 0 or 1.
  int Rain() { return IsPlaybackActive(game.assets.rainChannel); }
  int Wind() { return IsPlaybackActive(game.assets.windChannel); }
};

// Moving from a rain level to a snow level stops the rain loop and starts the wind loop.
TEST_F(WeatherSoundTest, RainLoopRunsOnRainLevelsOnly) {
  TurnOn(Kind::Rain, 0);
  WeatherStep(game);
  EXPECT_EQ(Rain(), 1);
  EXPECT_EQ(Wind(), 0);
  TurnOn(Kind::Snow, 0);
  WeatherStep(game);
  EXPECT_EQ(Rain(), 0);
  EXPECT_EQ(Wind(), 1);
}

// The wind loop keeps playing from storm into snow and stops when the level has rain.
TEST_F(WeatherSoundTest, WindLoopRunsThroughSnowAndStormAndStopsWithoutThem) {
  TurnOn(Kind::Storm, 0);
  WeatherStep(game);
  EXPECT_EQ(Wind(), 1);
  TurnOn(Kind::Snow, 0);
  WeatherStep(game);
  EXPECT_EQ(Wind(), 1);
  TurnOn(Kind::Rain, 0);
  WeatherStep(game);
  EXPECT_EQ(Wind(), 0);
}

// With sound off, rain is not started, and a wind loop started by hand is still playing after the
// step.
TEST_F(WeatherSoundTest, SoundOffNeitherStartsNorStops) {
  game.soundEnabled = 0;
  TurnOn(Kind::Rain, 0);
  WeatherStep(game);
  EXPECT_EQ(Rain(), 0);
  PlayClip(game.assets.wind, game.assets.windChannel);
  WeatherStep(game);
  EXPECT_EQ(Wind(), 1);
}

//------------------------------------------------------------------------------
// One drawn frame of each kind
//------------------------------------------------------------------------------

TEST_F(WeatherTest, RainFrameVeilsTheScreenAndDrawsStreaksEndPointIncluded) {
  // The veil alone over black gives (2, 2, 10).
  TurnOn(Kind::Rain, 0);
  Particle(1, 100, 100, 0, 0.45f); // after the step: (106, 119) to (126, 289)
  const std::vector<std::uint32_t> frame = DrawFrame();
  ExpectPixel(frame, 600, 600, 2, 2, 10, 1); // 0.1 of (20, 20, 100) over black
  // A streak colour of 200 in each channel at alpha 0.45 over the veil: red 2 + 198 x 0.45 = 91.1
  // gives 91, blue 10 + 190 x 0.45 = 95.5 gives 95.
  const int streak = 2 + static_cast<int>((200 - 2) * 0.45);
  ExpectPixel(frame, 106, 119, streak, streak, 10 + static_cast<int>((200 - 10) * 0.45), 4);
  ExpectPixel(frame, 126, 289, streak, streak, 10 + static_cast<int>((200 - 10) * 0.45), 4);
}

TEST_F(WeatherTest, SnowFrameDrawsFlakesAtTheirAlpha) {
  TurnOn(Kind::Snow, 0);
  // Snow lays no veil, so a point outside the flake, such as (310, 305) or (600, 600), stays
  // black.
  Particle(1, 300, 300, 0, 0.5f); // box (300, 303) 5 x 5
  const std::vector<std::uint32_t> frame = DrawFrame();
  ExpectPixel(frame, 302, 305, 125, 125, 128);
  ExpectPixel(frame, 310, 305, 0, 0, 0, 0);
  ExpectPixel(frame, 600, 600, 0, 0, 0, 0);
}

TEST_F(WeatherTest, StormFrameDrawsTheOverlayAndOpaqueDust) {
  TurnOn(Kind::Storm, 0);
  game.levels.overlayAlpha[2] = 0.5f;
  game.assets.desertStorm = SolidPicture("storm", 0xC86400);
  ASSERT_NE(game.assets.desertStorm, NullObject);
  // Dust is drawn at full opacity over the overlay, with tolerance 1.
  Particle(1, 400, 400); // point at (400, 402)
  const std::vector<std::uint32_t> frame = DrawFrame();
  // The overlay 0xC86400 is (200, 100, 0); at alpha 0.5 it shows as (100, 50, 0).
  ExpectPixel(frame, 400, 402, 255, 255, 100, 1);
  ExpectPixel(frame, 800, 100, 100, 50, 0);
}

TEST_F(WeatherTest, FogFrameShowsThePictureAtTheLevelsAlpha) {
  // 0xC8C8C8 is 200 in each channel; at alpha 0.3 over black it gives 60.
  game.levels.fogOn[2] = 1;
  game.assets.fog = SolidPicture("fog", 0xC8C8C8);
  ASSERT_NE(game.assets.fog, NullObject);
  game.levels.overlayAlpha[2] = 0.3f;
  ExpectPixel(DrawFrame(), 512, 384, 60, 60, 60);
  game.levels.overlayAlpha[2] = 0; // like level 6: no fog shows
  ExpectPixel(DrawFrame(), 512, 384, 0, 0, 0, 0);
}

TEST_F(WeatherTest, MissingPicturesAndSoundsDoNotStopTheWeather) {
  game.levels.fogOn[2] = 1;
  game.levels.overlayAlpha[2] = 0.3f;
  TurnOn(Kind::Storm, 0.031f);
  Particle(1, 100, 100);
  DrawFrame();
  EXPECT_EQ(game.weather.x[1], 115);
}

} // namespace

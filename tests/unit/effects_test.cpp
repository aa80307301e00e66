// Ship effects: how many smoke particles run at each health, the gear beam's
// respawn, the random draws each step takes, the explosion's 81 frames and
// the death test.
#include "game/effects.h"
#include "platform/headless.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The value matters only because each test and StateAfter start from the same one.
constexpr std::uint32_t Seed = 987654;

// The generator's state after `draws` draws from `start` (each draw is two steps).
std::uint32_t StateAfter(std::uint32_t start, int draws) {
  // Comparing states this way holds only if a draw advances the generator the same way whatever
  // its range, so only the number of draws is checked.
  SetRandomState(start);
  for (int i = 0; i < draws; ++i) (void)RandomInRange(1);
  return RandomState();
}

class Effects : public ::testing::Test {
 protected:
  // Each test gets a new Game at scale 1, so expected positions are unscaled unless a test sets
  // shipScale.
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    game = std::make_unique<Game>();
    game->ship.shipScale = 1;
  }
  std::unique_ptr<Game> game; // large: keep it off the stack
};

// The cases follow 2 × (100 − health) − 1, held between 0 and 199: 95 gives 9, 50 gives 99, 1
// gives 197, and 100 or more gives 0.
TEST(SmokeLastIndex, GrowsAsHealthFalls) {
  const struct {
    int health, last;
  } cases[] = {{100, 0}, {120, 0}, {95, 9}, {50, 99}, {1, 197}, {0, 199}, {-10, 199}, {-1000000, 199}};
  for (const auto& c : cases) EXPECT_EQ(SmokeLastIndex(c.health), c.last) << "health " << c.health;
}

// Every particle starts at y 383 with speed 1. Those in range rise to 382 and the rest stay put.
TEST_F(Effects, SmokeMovesOnlyTheParticlesInRangeAndDrawsOncePerParticle) {
  game->ship.health = 95; // particles 0 to 9
  for (DriftParticle& p : game->effects.damageSmoke) p = DriftParticle{500, 383, 3, 1};
  SetRandomState(Seed);
  DamageSmoke(*game);
  // One draw for each of the ten moving particles, none for the other 190.
  EXPECT_EQ(RandomState(), StateAfter(Seed, 10));
  for (int i = 0; i < DamageSmokeCount; ++i)
    EXPECT_FLOAT_EQ(game->effects.damageSmoke[i].y, i <= 9 ? 382.f : 383.f) << "particle " << i;
}

// Health 0 puts all 200 particles in range. Starting at y −100, each respawns at y 383 with x in
// [484.5, 512) at scale 0.5, while size and speed keep their unscaled ranges.
TEST_F(Effects, SmokeRespawnsAtTheShipWithUnscaledSizesFromTheScale) {
  game->ship.health = 0;
  game->ship.shipScale = 0.5f;
  for (DriftParticle& p : game->effects.damageSmoke) p = DriftParticle{0, -100, 3, 1};
  DamageSmoke(*game);
  for (const DriftParticle& p : game->effects.damageSmoke) {
    EXPECT_FLOAT_EQ(p.y, 383);
    EXPECT_GE(p.x, 484.5f);
    EXPECT_LT(p.x, 512.f);
    EXPECT_GE(p.size, 1);
    EXPECT_LE(p.size, 10);
    EXPECT_GE(p.speed, 0.2f);
    EXPECT_LT(p.speed, 3.2f);
  }
}

// With the gear up, the beam takes no draws and no particle moves.
TEST_F(Effects, GearBeamWaitsWhileTheGearIsUp) {
  for (DriftParticle& p : game->effects.gearBeam) p = DriftParticle{500, 390, 2, 1};
  SetRandomState(Seed);
  GearBeam(*game);
  EXPECT_EQ(RandomState(), Seed);
  EXPECT_FLOAT_EQ(game->effects.gearBeam[0].y, 390);
}

// The level picks which gearDown entry counts, here entry 4. Particles at y 1000 lie below the
// line and come back at y 396.
TEST_F(Effects, GearBeamParticlesBelowTheLineReturnToTheShip) {
  game->level = 4;
  game->ship.gearDown[4] = 1;
  game->ship.shipScale = 0.5f;
  for (DriftParticle& p : game->effects.gearBeam) p = DriftParticle{0, 1000, 2, 1};
  SetRandomState(Seed);
  GearBeam(*game);
  // Per particle: the line test, three respawn values, the line's length.
  EXPECT_EQ(RandomState(), StateAfter(Seed, GearBeamCount * 5));
  for (const DriftParticle& p : game->effects.gearBeam) {
    EXPECT_FLOAT_EQ(p.y, 396);
    EXPECT_GE(p.x, 494.5f);
    EXPECT_LT(p.x, 522.f);
    EXPECT_GE(p.size, 1);
    EXPECT_LE(p.size, 5);
  }
}

// The particle falls by its speed, 390 + 1.5 = 391.5, and keeps its x. Each particle still takes
// two draws.
TEST_F(Effects, GearBeamParticleAboveTheLineOnlyFalls) {
  game->ship.gearDown[0] = 1;
  for (DriftParticle& p : game->effects.gearBeam) p = DriftParticle{500, 390, 2, 1.5f};
  SetRandomState(Seed);
  GearBeam(*game);
  EXPECT_EQ(RandomState(), StateAfter(Seed, GearBeamCount * 2));
  EXPECT_FLOAT_EQ(game->effects.gearBeam[0].y, 391.5f);
  EXPECT_FLOAT_EQ(game->effects.gearBeam[0].x, 500);
}

// Setups take four draws per beam or smoke particle and three per explosion particle.
TEST_F(Effects, SetupsTakeTheirDrawsInOrder) {
  SetRandomState(Seed);
  GearBeamSetup(*game);
  DamageSmokeSetup(*game);
  EXPECT_EQ(RandomState(), StateAfter(Seed, (GearBeamCount + DamageSmokeCount) * 4));

  SetRandomState(Seed);
  ShipExplosionSetup(*game);
  EXPECT_EQ(RandomState(), StateAfter(Seed, ExplosionCount * 3));
  // The first particle: angle, distance, then a draw thrown away.
  SetRandomState(Seed);
  // Replaying the first particle's draws: distance is d + d/15 + 1, so d = 150 gives 161. Since d
  // stays under 300, distance stays under 321.
  const int angle = TruncateToInt(RandomInRange(359));
  const double d = RandomInRange(300);
  EXPECT_EQ(game->effects.explosion[0].angle, angle);
  EXPECT_FLOAT_EQ(game->effects.explosion[0].distance, static_cast<float>(d + d / 15 + 1));
  for (const BurstParticle& p : game->effects.explosion) {
    EXPECT_GE(p.distance, 1.f);
    EXPECT_LT(p.distance, 321.f);
    EXPECT_GE(p.angle, 0);
    EXPECT_LE(p.angle, 358);
  }
}

// DeathCheck must clear the stale 123. The timer then gains 0.5 a frame, giving 81 × 0.5 = 40.5.
// The 200-frame cap turns an endless explosion into a failure rather than a hang.
TEST_F(Effects, ExplosionEndsInItsEightyFirstFrame) {
  ShipExplosionSetup(*game);
  game->ship.health = -10;
  game->effects.explosionTimer = 123; // what a NameEntry of an earlier game left
  DeathCheck(*game);
  ASSERT_EQ(game->ship.exploding, 1);
  int frames = 0;
  bool over = false;
  while (!over && frames < 200) {
    over = ShipExplosion(*game);
    ++frames;
  }
  EXPECT_EQ(frames, 81);
  EXPECT_FLOAT_EQ(game->effects.explosionTimer, 40.5f);
}

TEST_F(Effects, DeathCheckStartsOneExplosionOnlyBelowZero) {
  const struct {
    int health, exploding;
    float timer;
    int explodingAfter;
    float timerAfter;
  } cases[] = {
      {0, 0, 7, 0, 7},     // zero is still alive
      {-1, 0, 7, 1, 0},    // below zero starts it
      {-20, 1, 12, 1, 12}, // one explosion per game
  };
  for (const auto& c : cases) {
    game->ship.health = c.health;
    game->ship.exploding = c.exploding;
    game->effects.explosionTimer = c.timer;
    DeathCheck(*game);
    EXPECT_EQ(game->ship.exploding, c.explodingAfter) << "health " << c.health;
    EXPECT_FLOAT_EQ(game->effects.explosionTimer, c.timerAfter) << "health " << c.health;
  }
}

// Passing 1000 resets distance to 1. At angle 90 the particle lands at 523, 384.
TEST_F(Effects, ExplosionParticleStartsOverPastAThousand) {
  game->ship.exploding = 1;
  for (BurstParticle& p : game->effects.explosion) p = BurstParticle{90, 990, 0, 0};
  ShipExplosion(*game);
  const BurstParticle& p = game->effects.explosion[0];
  EXPECT_FLOAT_EQ(p.distance, 1);
  EXPECT_NEAR(p.x, 512 + 11, 1e-3);
  EXPECT_NEAR(p.y, 384, 1e-3);
}

// The timer steps 40.5 → 41, and the tint is 150 + 150·sin 41° ≈ 248.4, truncated to 248.
TEST_F(Effects, FlaresTurnOnFromTheExplosionsLastAngle) {
  for (BurstParticle& p : game->effects.flares) p = BurstParticle{0, 680, 0, 0};
  game->effects.explosionTimer = 40.5f;
  FlareBurstPass(*game);
  EXPECT_FLOAT_EQ(game->effects.explosionTimer, 41);
  EXPECT_EQ(game->effects.flareTint, TruncateToInt(150 + 150 * std::sin(41 * M_PI / 180)));
  EXPECT_FLOAT_EQ(game->effects.flares[0].distance, 1); // 680 grew past 700
}

} // namespace

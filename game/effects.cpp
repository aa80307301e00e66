// Particles around the ship: the landing-gear beam and the damage smoke, and
// their set-up in WorldLoad.
//
// Every random number is drawn in a fixed order, unused ones included, since
// the order fixes every later value of a run. The effects stand at fixed
// screen positions around the centre (512, 384), where the ship always is.
#include "game/effects.h"
#include "game/level_row.h"

#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr double CentreX = 512, CentreY = 384;

void RespawnBeamParticle(DriftParticle& p, double s) {
  p.y = static_cast<float>(CentreY + 24 * s);
  p.x = static_cast<float>(CentreX - 35 * s + RandomInRange(55) * s);
  p.size = TruncateToInt(1 + RandomInRange(5));
  p.speed = static_cast<float>(0.2 + RandomInRange(3));
}

void MoveAndDrawBeamParticle(DriftParticle& p, double s) {
  p.y += p.speed;
  const double r = RandomInRange(10); // drawn for every particle, respawned or not
  if (p.y > CentreY + (50 + r) * s) RespawnBeamParticle(p, s);
  SetDrawColor(50, 100, 200);
  RenderEllipse(p.x, p.y, p.size * s, p.size * s);
  SetDrawColor(155, 250, 200);
  RenderLine(p.x, p.y, p.x, p.y + RandomInRange(5), 1);
}

void RespawnSmokeParticle(DriftParticle& p, double s) {
  p.y = static_cast<float>(CentreY - 1);
  p.x = static_cast<float>(CentreX - 55 * s + RandomInRange(55 * s));
  p.size = TruncateToInt(1 + RandomInRange(20 * s));
  p.speed = static_cast<float>(0.2 + RandomInRange(3));
}

// Explosion and flares share one set-up: direction, distance, and one more
// draw that is thrown away.
void BurstSetup(BurstParticle& p) {
  p = BurstParticle{};
  p.angle = TruncateToInt(RandomInRange(359));
  const double d = RandomInRange(300);
  (void)RandomInRange(359);
  p.distance = static_cast<float>(d + d / 15 + 1);
}

} // namespace

//------------------------------------------------------------------------------
// Set-ups (WorldLoad)
//------------------------------------------------------------------------------
void GearBeamSetup(Game& game) {
  for (DriftParticle& p : game.effects.gearBeam) {
    p.y = static_cast<float>(CentreY + RandomInRange(30));
    p.x = static_cast<float>(CentreX - 50 + RandomInRange(100));
    p.size = TruncateToInt(1 + RandomInRange(10));
    p.speed = static_cast<float>(1 + RandomInRange(10));
  }
}

void DamageSmokeSetup(Game& game) {
  for (DriftParticle& p : game.effects.damageSmoke) {
    p.y = static_cast<float>(CentreY - RandomInRange(70));
    p.x = static_cast<float>(CentreX + RandomInRange(100));
    p.size = TruncateToInt(1 + RandomInRange(10));
    p.speed = static_cast<float>(1 + RandomInRange(20));
  }
}

void ShipExplosionSetup(Game& game) {
  for (BurstParticle& p : game.effects.explosion) BurstSetup(p);
}

void FlareBurstSetup(Game& game) {
  for (BurstParticle& p : game.effects.flares) BurstSetup(p);
}

//------------------------------------------------------------------------------
// PlayFrame steps
//------------------------------------------------------------------------------
void GearBeam(Game& game) {
  SetDrawRotation(0);
  // With the gear up the particles wait where they are, undrawn.
  if (game.ship.gearDown[CurrentRow(game)] != 1) return;
  SetDrawAlpha(0.1);
  const double s = game.ship.shipScale;
  for (DriftParticle& p : game.effects.gearBeam) MoveAndDrawBeamParticle(p, s);
}

int SmokeLastIndex(int health) {
  const long long last = 199 - 2LL * health;
  if (last < 0) return 0;
  if (last > DamageSmokeCount - 1) return DamageSmokeCount - 1;
  return static_cast<int>(last);
}

void DamageSmoke(Game& game) {
  SetDrawRotation(0);
  SetDrawAlpha(0.1);
  const int last = SmokeLastIndex(game.ship.health);
  const double s = game.ship.shipScale;
  // The lower the health, the higher the column rises before it starts over.
  for (int i = 0; i <= last; ++i) {
    DriftParticle& p = game.effects.damageSmoke[i];
    p.y -= p.speed;
    const double r = RandomInRange(40 * s);
    if (p.y < CentreY - (last / 2 + r)) RespawnSmokeParticle(p, s);
    SetDrawColor(100, 100, 100);
    RenderEllipse(p.x, p.y, p.size, p.size); // smoke is not scaled with the ship
  }
}

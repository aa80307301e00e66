// The end of the ship: the death test, the 81-frame explosion with its flash,
// and the flares that turn around the name-entry screen.
//
// explosionTimer is shared by the explosion (its clock) and the flares (their
// turning angle); only the death test resets it, so the flares go on from
// where the explosion left it.
#include "game/effects.h"

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr double CentreX = 512, CentreY = 384;
constexpr float ExplosionEnd = 40; // the frame whose timer passes this leaves for GameOver

// Distance grows by a fifteenth of itself plus one every frame.
float Grown(float distance) { return distance + distance / 15 + 1; }

void DrawExplosionParticle(BurstParticle& p, float t) {
  SetDrawAlpha(1 - t / 100);
  p.distance = Grown(p.distance);
  // The scale is set before the wrap, so a particle that starts over is drawn
  // once next to the centre, mirrored, with a scale below -1.
  const double k = 1 - p.distance / 500.0;
  SetDrawScale(k, k);
  if (p.distance > 1000) p.distance = 1;
  p.x = static_cast<float>(CentreX + SinDegrees(p.angle) * (10 + p.distance));
  p.y = static_cast<float>(CentreY + CosDegrees(p.angle) * (10 + p.distance));
  RenderEllipse(p.x, p.y, 20, 20);
}

// Colour and alpha run past their ranges on purpose: the drawing layer clamps
// them, which makes the flash opaque from t = 14.5 and white from t = 36.5.
void DrawFlash(float t) {
  const int grey = TruncateToInt(7 * t);
  SetDrawColor(grey, grey, grey);
  SetDrawScale(1, 1);
  SetDrawAlpha(7 * t / 100);
  RenderRect(0, 0, 1024, 768);
}

void DrawFlare(const Game& game, BurstParticle& p, float a) {
  p.distance = Grown(p.distance);
  SetDrawAlpha(0.1 + p.distance / 650.0);
  if (p.distance > 700) p.distance = 1;
  SetDrawRotation(a);
  p.x = static_cast<float>(CentreX + SinDegrees(p.angle + a) * (10 + p.distance));
  p.y = static_cast<float>(CentreY + CosDegrees(p.angle + a) * (10 + p.distance));
  RenderImage(game.assets.flare, p.x, p.y, 0);
}

} // namespace

bool ShipExplosion(Game& game) {
  if (game.ship.exploding != 1) return false;
  float& t = game.effects.explosionTimer;
  SetDrawBlend(BlendTranslucent);
  SetDrawColor(255, TruncateToInt(255 - 2 * t), TruncateToInt(100 - t));
  t += 0.5f;
  for (BurstParticle& p : game.effects.explosion) DrawExplosionParticle(p, t);
  DrawFlash(t);
  if (t <= ExplosionEnd) return false;
  SetDrawColor(255, 255, 255);
  SetDrawRotation(0);
  return true;
}

void DeathCheck(Game& game) {
  if (game.ship.exploding != 0 || game.ship.health >= 0) return;
  // Nothing ever stops the bang: it plays to its end on a channel of its own,
  // which we let go of at once.
  const TAudioChannel channel = PlayClip(game.assets.explosion, NullObject);
  ReleaseAudioChannel(channel);
  game.effects.explosionTimer = 0;
  game.ship.exploding = 1;
}

void FlareBurstPass(Game& game) {
  EffectsState& fx = game.effects;
  SetDrawColor(100, fx.flareTint, fx.flareTint); // last pass's tint
  fx.explosionTimer += 0.5f;
  const float a = fx.explosionTimer;
  fx.flareTint = TruncateToInt(150 + 150 * SinDegrees(a));
  for (BurstParticle& p : fx.flares) DrawFlare(game, p, a);
  SetDrawAlpha(1);
  SetDrawRotation(0);
  SetDrawColor(255, 255, 255);
  RenderImage(game.assets.gameOver, CentreX, CentreY, 0);
}

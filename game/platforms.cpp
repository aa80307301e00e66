/*
 * Draws the home base and four cargo platforms, scrolled with the terrain, and tests the ship
 * against each invisible pad while this level's gear value is 1. LightPulseStep sets the pulse
 * size that the pad lights use in the same frame. Contact at home repairs. Contact at jobFrom
 * picks up the cargo and marks it -1; contact at jobTo after that delivers. Delivery counts the
 * job, pays for the time left, draws the next job and restarts jobClock, and every contact ends in
 * Land.
 */
#include "game/platforms.h"

#include "game/layers.h"
#include "platform/audio.h"
#include "platform/collision.h"
#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <cstdint>

namespace {

// Slot 4 of padPictures belongs to the home base.
constexpr int HomePad = 4;

int Gear(const Game& game) { return game.ship.gearDown[game.level]; }

TImage ShipTestPicture(const Game& game) {
  int gear = Gear(game);
  return (gear >= 0 && gear < ShipFrames) ? game.assets.shipPictures[gear] : NullObject;
}

// Draws two circles of diameter lightPulse, centred lightOffset to each side of x; subtracting
// half centres them, so a pulse of 20 shifts each by 10.
void PadLights(const Game& game, float x, float y) {
  int pulse = game.job.lightPulse;
  int half = pulse / 2;
  float top = y - 22.0f + game.layers.terrainY - half;
  RenderEllipse(x + game.job.lightOffset - half, top, pulse, pulse);
  RenderEllipse(x - game.job.lightOffset - half, top, pulse, pulse);
}

// The repair looks only at the budget, not at health: at full health a
// contact still costs a point.
void Repair(Game& game) {
  // The budget drops on every contact frame, and health rises only while the budget stays above 0:
  // a budget of 3 gives two points.
  game.job.repairBudget -= 1;
  if (game.job.repairBudget > 0) {
    game.ship.health += 1;
    game.score -= 1;
    if (game.score < 0) game.score = 0;
  }
  if (game.ship.health > 100) game.ship.health = 100;
}

float ScrolledX(const Game& game, float x) {
  return ScrollWrap(x - game.layers.scrollShift, game.ship.speedX);
}

// After the pick-up jobFrom is -1 and nothing is drawn. Each platform's step calls this, so the
// cargo is drawn in one place up to four times a frame.
void DrawCargo(const Game& game) {
  int from = game.levels.jobFrom[game.level];
  if (from < 0 || from >= PlatformCount) return;
  RenderImage(game.assets.cargo, game.job.platformX[from],
              game.job.platformY[from] + game.layers.terrainY - 20.0f, 0);
}

void PickUp(Game& game, int platform) {
  int& from = game.levels.jobFrom[game.level];
  if (platform != from) return;
  from = -1;
  PlayUnderSoundRule(game, game.assets.score3, game.assets.scoreChannel);
  PlayUnderSoundRule(game, game.assets.landing, game.assets.landingChannel);
}

// Pays 100 per second left: jobTime 60 and jobSeconds 45 give 1500. Past jobTime the wrap turns
// this into a loss of 100 per second over, floored at 0.
void Reward(Game& game) {
  // 32-bit arithmetic that wraps instead of overflowing.
  std::uint32_t left = static_cast<std::uint32_t>(game.job.jobTime) -
                       static_cast<std::uint32_t>(game.job.jobSeconds);
  std::uint32_t gain = left * 100u;
  game.score = static_cast<std::int32_t>(static_cast<std::uint32_t>(game.score) + gain);
  if (game.score < 0) game.score = 0;
}

} // namespace

void LightPulseStep(Game& game) {
  JobState& j = game.job;
  j.lightPulseAngle += 8;
  if (j.lightPulseAngle > 360) j.lightPulseAngle = 1;
  // Since sin stays in -1..1, the pulse stays within 15..21, reaching 21 at angle 90.
  j.lightPulse = TruncateToInt(18.0 + 3.0 * SinDegrees(j.lightPulseAngle));
}

bool ContactCheck(const Game& game, TImage pad, int x, int y) {
  const ShipState& s = game.ship;
  return TestPixelCollisionTransformed(pad, x, y, 0, 0, 1, 1, ShipTestPicture(game), s.shipTestX,
                                       s.shipTestY, 0, s.speedX, s.shipScale, s.shipScale) == 1;
}

void Land(Game& game) {
  ShipState& s = game.ship;
  s.landed = 1;
  s.liftSpeed = 0;
  s.speedY = 0;
  s.speedX = 0;
}

void PlayUnderSoundRule(const Game& game, TAudioClip clip, TAudioChannel channel) {
  if (IsPlaybackActive(channel) == 0 && game.soundEnabled == 1) PlayClip(clip, channel);
}

void HomeBaseStep(Game& game) {
  JobState& j = game.job;
  float terrainY = game.layers.terrainY;
  j.baseX = ScrolledX(game, j.baseX);
  SetDrawAlpha(0.5);
  RenderImage(game.assets.homeBase, j.baseX, j.baseY + terrainY - 25.0f, 0);
  // The pad is drawn at alpha 0, at the same y that ContactCheck is given below.
  SetDrawAlpha(0);
  RenderImage(game.assets.padPictures[HomePad], j.baseX, j.baseY + terrainY - 15.0f, 0);
  if (j.repairBudget > 0) {
    SetDrawColor(255, 200, 10);
    SetDrawAlpha(0.3);
    PadLights(game, j.baseX, j.baseY);
  }
  // Contact needs gear value 1; each frame of contact repairs once and lands.
  if (Gear(game) == 1 &&
      ContactCheck(game, game.assets.padPictures[HomePad], TruncateToInt(j.baseX),
                   TruncateToInt(j.baseY + terrainY - 15.0f))) {
    Repair(game);
    Land(game);
  }
}

void CargoPlatformStep(Game& game, int i) {
  JobState& j = game.job;
  float terrainY = game.layers.terrainY;
  SetDrawScale(1, 1);
  SetDrawAlpha(1);
  SetDrawColor(255, 255, 255);
  j.platformX[i] = ScrolledX(game, j.platformX[i]);
  RenderImage(game.assets.platformPictures[i], j.platformX[i], j.platformY[i] + terrainY - 52.0f, 0);
  SetDrawAlpha(0);
  RenderImage(game.assets.padPictures[i], j.platformX[i], j.platformY[i] + terrainY - 15.0f, 0);
  SetDrawAlpha(0.3);
  // The destination's lights are green; the others are red.
  if (i == game.levels.jobTo[game.level])
    SetDrawColor(10, 200, 10);
  else
    SetDrawColor(200, 10, 10);
  PadLights(game, j.platformX[i], j.platformY[i]);
  SetDrawColor(255, 255, 255);
  SetDrawAlpha(1);
  DrawCargo(game);
  if (Gear(game) == 1 &&
      ContactCheck(game, game.assets.padPictures[i], TruncateToInt(j.platformX[i]),
                   TruncateToInt(j.platformY[i] + terrainY - 15.0f))) {
    PickUp(game, i);
    // NextJob keeps jobFrom apart from jobTo, so a contact that picks up cannot also deliver;
    // delivery needs the cargo already taken.
    if (game.levels.jobFrom[game.level] == -1 && i == game.levels.jobTo[game.level])
      Delivery(game, i);
    Land(game);
  }
}

// Rejecting a pick-up at the platform just delivered to means the next job never starts where the
// ship stands.
void NextJob(Game& game, int platform) {
  int& from = game.levels.jobFrom[game.level];
  int& to = game.levels.jobTo[game.level];
  do {
    from = TruncateToInt(RandomInRange(4));
    to = TruncateToInt(RandomInRange(4));
  } while (from == to || from == platform);
}

// Reward reads the finished job's jobSeconds, so jobClock is restarted only after it.
void Delivery(Game& game, int platform) {
  game.ship.shipScale = 1;
  game.ship.turbo = 0;
  game.deliveredCount += 1;
  NextJob(game, platform);
  Reward(game);
  game.job.jobClock = MillisecondClock();
  PlayUnderSoundRule(game, game.assets.score1, game.assets.scoreChannel);
  PlayUnderSoundRule(game, game.assets.landing, game.assets.landingChannel);
}

// The bonus item: one object that drifts through the world and gives one of
// four effects when the ship touches it.
#include "game/flyers.h"
#include "game/level_row.h"
#include "platform/audio.h"
#include "platform/collision.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr float BonusRightLimit = 3000;
constexpr int BonusHealth = 0;
constexpr int BonusPoints = 1;
constexpr int BonusSmallShip = 2;
constexpr int BonusTurbo = 3;

// A new item somewhere up to 3000 px left of the screen; `kinds` is 3 when it
// is placed or passes the right limit and 4 after a pick-up, so a turbo only
// ever follows a pick-up.
void PlaceItem(Game& game, int kinds) {
  FlyerState& f = game.flyers;
  f.bonusKind = TruncateToInt(RandomInRange(kinds));
  f.bonusX = static_cast<float>(-3000 + RandomInRange(3000));
  f.bonusY = static_cast<float>(500 + RandomInRange(700));
}

TImage BonusPicture(const Game& game) {
  const int kind = game.flyers.bonusKind;
  if (kind < 0 || kind >= BonusKinds) return NullObject;
  return game.assets.bonusPictures[kind];
}

// The ship's test picture: number gearDown, whatever way it faces.
TImage ShipTestPicture(const Game& game) {
  const int gear = game.ship.gearDown[CurrentRow(game)];
  if (gear < 0 || gear >= ShipFrames) return NullObject;
  return game.assets.shipPictures[gear];
}

double ItemScreenY(const Game& game) {
  return static_cast<double>(game.layers.terrainY) - game.flyers.bonusY;
}

bool ShipTouchesItem(const Game& game) {
  const ShipState& ship = game.ship;
  return TestPixelCollisionTransformed(BonusPicture(game), TruncateToInt(game.flyers.bonusX),
                                       TruncateToInt(ItemScreenY(game)), 0, 0, 1, 1,
                                       ShipTestPicture(game), ship.shipTestX, ship.shipTestY, 0,
                                       ship.speedX, ship.shipScale, ship.shipScale) != 0;
}

// Each effect sets its value; none adds to an earlier bonus.
void ApplyBonus(Game& game, int kind) {
  switch (kind) {
  case BonusHealth: game.ship.health = 100; break;
  case BonusPoints: game.score += 1500; break;
  case BonusSmallShip: game.ship.shipScale = 0.5f; break;
  case BonusTurbo: game.ship.turbo = 2.0f; break;
  default: break;
  }
}

// The pick-up sound replaces whatever the score channel plays.
void PickUp(Game& game) {
  PlayClip(game.assets.bonus, game.assets.scoreChannel);
  ApplyBonus(game, game.flyers.bonusKind);
  PlaceItem(game, BonusKinds);
}

} // namespace

void PlaceBonusItem(Game& game) { PlaceItem(game, BonusKinds - 1); }

// The item is drawn before the contact test, so a new one after a pick-up
// shows from the next frame on.
void BonusItemStep(Game& game) {
  FlyerState& f = game.flyers;
  f.bonusX = static_cast<float>(static_cast<double>(f.bonusX) + 1 -
                                static_cast<double>(game.ship.speedX));
  if (f.bonusX > BonusRightLimit) PlaceItem(game, BonusKinds - 1);
  RenderImage(BonusPicture(game), f.bonusX, ItemScreenY(game), 0);
  if (ShipTouchesItem(game)) PickUp(game);
  SetDrawScale(1, 1);
}

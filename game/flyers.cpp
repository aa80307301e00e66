// The AlienBug (slot 0) and Flyer 1..8: placement, movement and drawing.
//
// Every object here lives in screen x and in height above terrainY, drifts
// right by its own speed and left by speedX, and is put back on the left only
// when it passes its limit on the right. Expressions are worked out in double
// precision and stored back into the tables' own types.
#include "game/flyers.h"
#include "game/level_row.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr float FlyerStartX = -700;
constexpr float FlyerRightLimit = 1524;
constexpr float BugStartX = -400;
constexpr float BugRightLimit = 1424;
constexpr float BugResetX = -800;
constexpr float BugResetY = 800;
constexpr float BugLevelStartY = 900;

// A fresh flyer j on the left: height, speed and picture, in that draw order.
void RespawnFlyer(Game& game, int j) {
  FlyerState& f = game.flyers;
  f.flyerX[j] = FlyerStartX;
  f.flyerY[j] = static_cast<float>(CurrentFlyerBaseY(game) + RandomInRange(600));
  f.flyerSpeed[j] = TruncateToInt(2 + RandomInRange(4));
  f.flyerPictureIndex[j] = TruncateToInt(1 + RandomInRange(8));
}

// flyerPictureIndex is 1..8 by construction; a hand-built state may hold anything.
TImage FlyerPicture(const Game& game, int j) {
  const int index = game.flyers.flyerPictureIndex[j];
  if (index < 0 || index >= FlyerSlots) return NullObject;
  return game.assets.flyerPictures[index];
}

void MoveFlyer(Game& game, int j) {
  FlyerState& f = game.flyers;
  f.flyerX[j] = static_cast<float>(static_cast<double>(f.flyerX[j]) + f.flyerSpeed[j] -
                                   static_cast<double>(game.ship.speedX));
  if (f.flyerX[j] > FlyerRightLimit) RespawnFlyer(game, j);
}

void DrawFlyer(const Game& game, int j) {
  const FlyerState& f = game.flyers;
  RenderImage(FlyerPicture(game, j), f.flyerX[j],
              static_cast<double>(game.layers.terrainY) - f.flyerY[j], 0);
}

} // namespace

// Reads flyerBaseY before WorldLoad rewrites the level table, so the first
// WorldLoad of the process places flyers 1..8 at heights 0..600.
void PlaceFlyers(Game& game) {
  FlyerState& f = game.flyers;
  f.flyerX[0] = BugStartX;
  f.flyerY[0] = static_cast<float>(RandomInRange(600));
  f.flyerSpeed[0] = TruncateToInt(1 + RandomInRange(4)); // nothing reads the bug's speed
  for (int j = 1; j < FlyerSlots; ++j) RespawnFlyer(game, j);
}

void LevelStartFlyers(Game& game) {
  game.flyers.flyerY[0] = BugLevelStartY;
  game.flyers.flyerY[1] = static_cast<float>(RandomInRange(700));
}

// The bug only moves here; the layers draw it early in the next frame.
void AlienBugMove(Game& game) {
  FlyerState& f = game.flyers;
  f.flyerX[0] = static_cast<float>(static_cast<double>(f.flyerX[0]) + 1 -
                                   static_cast<double>(game.ship.speedX));
  if (f.flyerX[0] > BugRightLimit) {
    f.flyerX[0] = BugResetX;
    f.flyerY[0] = BugResetY;
  }
}

// Flyers above the level's flyerCount neither move nor are drawn (the crash
// test still meets them where they rest).
void FlyerStep(Game& game) {
  SetDrawScale(1, 1);
  const int count = CurrentFlyerCount(game);
  for (int j = 1; j <= count; ++j) {
    MoveFlyer(game, j);
    DrawFlyer(game, j);
  }
  SetDrawAlpha(1);
  SetDrawRotation(0);
  SetDrawScale(1, 1);
}

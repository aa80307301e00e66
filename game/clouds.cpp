// The six clouds: whole-pixel positions, one picture, drawn white at alpha 0.6.
#include "game/flyers.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr int CloudRightLimit = 1424;
constexpr int CloudResetX = -400;

// Clouds move in whole pixels, truncated toward zero: with speedX 1.5 one at
// x 10 stays (int(10.5)) and one at -10 moves to -9 (int(-9.5)).
void MoveCloud(Game& game, int i) {
  FlyerState& f = game.flyers;
  f.cloudX[i] = TruncateToInt(static_cast<double>(f.cloudX[i]) + 2 -
                              static_cast<double>(game.ship.speedX));
  if (f.cloudX[i] > CloudRightLimit) {
    f.cloudX[i] = CloudResetX;
    f.cloudY[i] = TruncateToInt(300 + RandomInRange(700));
  }
}

} // namespace

// Each cloud's height is drawn before its x.
void PlaceClouds(Game& game) {
  FlyerState& f = game.flyers;
  for (int i = 0; i < CloudCount; ++i) {
    f.cloudY[i] = TruncateToInt(400 + RandomInRange(800));
    f.cloudX[i] = TruncateToInt(-200 + RandomInRange(1000));
  }
}

// Leaves the colour white for the foreground layer that follows.
void CloudStep(Game& game) {
  SetDrawColor(255, 255, 255);
  SetDrawAlpha(0.6);
  for (int i = 0; i < CloudCount; ++i) {
    MoveCloud(game, i);
    RenderImage(game.assets.cloud, game.flyers.cloudX[i],
                static_cast<double>(game.layers.terrainY) - game.flyers.cloudY[i], 0);
  }
}

// The test pilot (see pilot.h).
#include "tests/support/pilot.h"

#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int ShipX = 512, ShipY = 384;
constexpr int NoGround = 1 << 20;
constexpr int CruiseClearance = 90; // px of air kept under the ship while cruising
constexpr int BlockedClearance = 40; // below this the pilot climbs before moving on

int Sign(float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

int CurrentGear(const Game& game) { return game.ship.gearDown[game.level]; }

int TargetPlatform(const Game& game) {
  int from = game.levels.jobFrom[game.level];
  return from != -1 ? from : game.levels.jobTo[game.level];
}

void SendHeld(int key, bool now, bool before) {
  if (now != before) HeadlessPressKey(key, now);
}

void SendPress(int key, bool press) {
  if (!press) return;
  HeadlessPressKey(key, true);
  HeadlessPressKey(key, false);
}

} // namespace

const std::vector<int>& Pilot::ColumnTops(TImage image) {
  static const std::vector<int> none;
  const ImageData* data = GetImageData(image);
  if (!data) return none;
  auto found = columnTops_.find(data->serial);
  if (found != columnTops_.end()) return found->second;
  std::vector<int> tops(data->width, -1);
  for (int x = 0; x < data->width; ++x)
    for (int y = 0; y < data->height; ++y)
      if ((data->pixels[y * data->width + x] >> 24) >= 128) {
        tops[x] = y;
        break;
      }
  return columnTops_[data->serial] = std::move(tops);
}

Pilot::Shape Pilot::ShapeOf(TImage image) {
  Shape shape;
  const ImageData* data = GetImageData(image);
  if (!data) return shape;
  auto known = shapes_.find(data->serial);
  if (known != shapes_.end()) return known->second;
  int ax = static_cast<int>(data->anchorX), ay = static_cast<int>(data->anchorY);
  for (int y = 0; y < data->height; ++y)
    for (int x = 0; x < data->width; ++x) {
      if ((data->pixels[y * data->width + x] >> 24) < 128) continue;
      if (shape.empty) {
        shape = {x - ax, x - ax, y - ay, y - ay, false};
        continue;
      }
      shape.left = std::min(shape.left, x - ax);
      shape.right = std::max(shape.right, x - ax);
      shape.top = std::min(shape.top, y - ay);
      shape.bottom = std::max(shape.bottom, y - ay);
    }
  return shapes_[data->serial] = shape;
}

int Pilot::TerrainTop(const Game& game, int x) {
  int best = NoGround;
  for (int i = 0; i < 3; ++i) {
    TImage tile = game.assets.terrainTiles[i];
    const ImageData* data = GetImageData(tile);
    if (!data) continue;
    int left = TruncateToInt(game.layers.terrainTileX[i]) - static_cast<int>(data->anchorX);
    int column = x - left;
    if (column < 0 || column >= data->width) continue;
    int top = ColumnTops(tile)[column];
    if (top < 0) continue;
    int y = TruncateToInt(game.layers.terrainY) - static_cast<int>(data->anchorY) + top;
    best = std::min(best, y);
  }
  return best;
}

int Pilot::GroundClearance(const Game& game, int fromX, int toX, int shipBottom) {
  int highest = NoGround;
  for (int x = fromX; x <= toX; ++x) highest = std::min(highest, TerrainTop(game, x));
  return highest - (ShipY + shipBottom);
}

// How far the ship should move down (positive) or up (negative) to let a
// flyer that is about to cross it pass; 0 when none is near.
int Pilot::FlyerDanger(const Game& game, const Shape& ship) {
  const FlyerState& f = game.flyers;
  int count = std::min(game.levels.flyerCount[game.level], FlyerSlots - 1);
  for (int j = 1; j <= count; ++j) {
    int index = f.flyerPictureIndex[j];
    if (index < 0 || index >= FlyerSlots) continue;
    Shape flyer = ShapeOf(game.assets.flyerPictures[index]);
    if (flyer.empty) continue;
    float fx = f.flyerX[j], fy = game.layers.terrainY - f.flyerY[j];
    float closing = f.flyerSpeed[j] - game.ship.speedX; // its screen step per frame
    float gapX = fx + (closing > 0 ? flyer.right : flyer.left) - (ShipX + (closing > 0 ? ship.left : ship.right));
    bool near = std::fabs(fx - ShipX) < (flyer.right - flyer.left + ship.right - ship.left) / 2 + 30;
    bool coming = closing != 0 && -gapX / closing >= 0 && -gapX / closing < 70;
    if (!near && !coming) continue;
    const int margin = 25;
    float flyerTop = fy + flyer.top, flyerBottom = fy + flyer.bottom;
    if (ShipY + ship.bottom < flyerTop - margin || ShipY + ship.top > flyerBottom + margin) continue;
    int below = static_cast<int>(flyerBottom + margin - (ShipY + ship.top));
    int above = static_cast<int>(flyerTop - margin - (ShipY + ship.bottom));
    int room = GroundClearance(game, ShipX + ship.left - 20, ShipX + ship.right + 20, ship.bottom);
    return below < room - 30 && below < -above ? below : above;
  }
  return 0;
}

float Pilot::TargetDx(const Game& game) const {
  float dx = game.job.platformX[TargetPlatform(game)] - ShipX;
  while (dx > 1536) dx -= 3072;
  while (dx < -1536) dx += 3072;
  return dx;
}

// Picks the arrow key that brings next frame's speedX nearest to `want`.
void Pilot::Horizontal(const Game& game, float want, PilotKeys& keys) const {
  bool gearUp = CurrentGear(game) == 0;
  float step = gearUp ? 0.05f : 0.005f;
  float drift = game.ship.speedX + (gearUp ? game.levels.wind[game.level] : 0.0f);
  if (drift < want - step / 2) keys.right = true;
  if (drift > want + step / 2) keys.left = true;
}

// Holds Up or Down when that brings next frame's fall speed nearest to `want`
// (px per frame, positive down).
void Pilot::Vertical(const Game& game, float want, PilotKeys& keys) const {
  const ShipState& s = game.ship;
  float speedY = std::min(0.0f, s.speedY + 0.02f);
  float lift = s.liftSpeed - 0.025f;
  float coast = speedY - lift;
  float thrust = speedY - 0.09f - lift;
  float sink = coast + (CurrentGear(game) == 0 ? 0.05f : 0.02f);
  float best = std::fabs(coast - want);
  if (std::fabs(thrust - want) < best) {
    keys.up = true;
    best = std::fabs(thrust - want);
  }
  if (!keys.up && std::fabs(sink - want) < best) keys.down = true;
}

PilotKeys Pilot::Play(const Game& game) {
  PilotKeys keys;
  const ShipState& s = game.ship;
  if (s.turnFrame > lastTurnFrame_) turnDirection_ = -1;
  if (s.turnFrame < lastTurnFrame_) turnDirection_ = 1;
  lastTurnFrame_ = s.turnFrame;

  Shape up = ShapeOf(game.assets.shipPictures[0]);
  Shape down = ShapeOf(game.assets.shipPictures[1]);
  float dx = TargetDx(game);
  int target = TargetPlatform(game);

  if (CurrentGear(game) == 1 && s.landed == 1) {
    // On a pad: whatever happened there, raise the gear and climb away.
    mode_ = Mode::Landed;
    if (s.turning == 0) keys.space = true;
    keys.up = true;
    return keys;
  }

  if (CurrentGear(game) == 1) {
    if (std::fabs(dx) > 40) { // blown off course: gear up, try again
      mode_ = Mode::Cruise;
      if (s.turning == 0) keys.space = true;
      Vertical(game, -1.0f, keys);
      return keys;
    }
    mode_ = Mode::Descend;
    Horizontal(game, Clamp(dx * 0.02f, -0.25f, 0.25f), keys);
    float padTop = game.job.platformY[target] + game.layers.terrainY - 15 - 2;
    float gap = padTop - (ShipY + down.bottom);
    Vertical(game, Clamp(gap * 0.05f, 0.5f, 3.0f), keys);
    return keys;
  }

  // Gear up: cruise towards the platform above the ground, then hover and
  // lower the gear.
  int direction = Sign(dx);
  int reach = static_cast<int>(std::max(40.0f, std::fabs(s.speedX) * 50.0f));
  int from = ShipX + up.left - 20 - (direction < 0 ? reach : 0);
  int to = ShipX + up.right + 20 + (direction > 0 ? reach : 0);
  int clearance = GroundClearance(game, from, to, up.bottom);
  int below = GroundClearance(game, ShipX + up.left - 10, ShipX + up.right + 10, up.bottom);

  float wantY = static_cast<float>(std::min(clearance, below) - CruiseClearance);
  int dodge = FlyerDanger(game, up);
  if (dodge != 0) wantY = static_cast<float>(dodge);
  float wantV = Clamp(wantY * 0.05f, -3.0f, 2.5f);
  if (below < 25) wantV = -3.0f;
  Vertical(game, wantV, keys);

  mode_ = Mode::Cruise;
  float wantSpeed = direction * std::min(3.0f, std::sqrt(2.0f * 0.04f * std::fabs(dx)));
  // Past 0.9 a ship facing the other way starts a turn, and a turn left
  // unfinished locks the gear: near the target, only a ship already facing
  // its way flies fast.
  bool facingTheWay = s.turnFrame == (direction > 0 ? 0.0f : 12.0f) && s.turning == 0;
  if (std::fabs(dx) < 250 && !facingTheWay) wantSpeed = Clamp(wantSpeed, -0.85f, 0.85f);
  if (clearance < BlockedClearance) wantSpeed = 0;
  if (std::fabs(dx) < 60 && s.turning == 1 && std::fabs(s.speedX) <= 0.9f && turnDirection_ != 0) {
    // Finish the turn, or the gear stays locked. A turn ends either way; into
    // a strong wind the way away from the target may never reach turning
    // speed inside this window, so head for the target when there is room.
    wantSpeed = 1.1f * (std::fabs(dx) > 30 ? Sign(dx) : turnDirection_);
  }
  Horizontal(game, wantSpeed, keys);

  if (std::fabs(dx) < 5 && std::fabs(s.speedX) < 0.2f && s.turning == 0 && dodge == 0) {
    mode_ = Mode::Hover;
    keys.space = true;
  }
  return keys;
}

PilotKeys Pilot::Decide(const Game& game) {
  PilotKeys keys;
  switch (game.state) {
  case GameState::TitleScreen:
  case GameState::LevelComplete:
  case GameState::WorldComplete:
  case GameState::EndScreen:
  case GameState::NameEntry:
    keys.enter = true;
    return keys;
  case GameState::PlayLoop: return Play(game);
  default: return keys;
  }
}

void Pilot::Fly(const Game& game) {
  PilotKeys keys = Decide(game);
  SendHeld(KeyUp, keys.up, held_.up);
  SendHeld(KeyDown, keys.down, held_.down);
  SendHeld(KeyLeft, keys.left, held_.left);
  SendHeld(KeyRight, keys.right, held_.right);
  SendPress(KeySpace, keys.space);
  SendPress(KeyEnter, keys.enter);
  held_ = keys;
}

const char* Pilot::Phase() const {
  switch (mode_) {
  case Mode::Cruise: return "cruise";
  case Mode::Hover: return "hover";
  case Mode::Descend: return "descend";
  case Mode::Landed: return "landed";
  }
  return "?";
}

/*
 * Scrolls three layers of three tiles each past the centred ship and tests the ship against the
 * terrain tiles and the flyers. FrameValues fixes terrainY and scrollShift before TerrainLayer,
 * which uses them for both drawing and collision. Each terrain pass either stores worldY as
 * safeWorldY or, on contact, runs CrashResponse. CrashResponse puts worldY back to that safe value
 * and reverses speedX before ForegroundLayer reads it.
 */
#include "game/layers.h"

#include "platform/collision.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <cstdint>

namespace {

constexpr float TileStart[3] = {-512.0f, 512.0f, 1536.0f};

void DrawTile(TImage picture, float x, float y) { RenderImage(picture, x, y, 0); }

// The collision picture is the ship frame picked by this level's gearDown value; a value outside
// 0..12 gives NullObject.
TImage ShipTestPicture(const Game& game) {
  int gear = game.ship.gearDown[game.level];
  return (gear >= 0 && gear < ShipFrames) ? game.assets.shipPictures[gear] : NullObject;
}

TImage FlyerPicture(const Game& game, int flyer) {
  int index = game.flyers.flyerPictureIndex[flyer];
  return (index >= 0 && index < FlyerSlots) ? game.assets.flyerPictures[index] : NullObject;
}

// Only slots 1..8 are tested, all eight whatever the level's flyer count. flyerY counts upward
// from terrainY, so a flyer's screen y is terrainY - flyerY.
bool HitsFlyer(const Game& game, TImage ship) {
  const FlyerState& f = game.flyers;
  for (int j = 1; j < FlyerSlots; ++j) {
    int x = TruncateToInt(f.flyerX[j]);
    int y = TruncateToInt(game.layers.terrainY - f.flyerY[j]);
    if (TestPixelCollision(FlyerPicture(game, j), x, y, 0, ship, game.ship.shipTestX,
                           game.ship.shipTestY, 0))
      return true;
  }
  return false;
}

// Invulnerability lasts through the second after the hit: for a hit at second 5, it ends on the
// first test at second 7.
void EndInvulnerability(Game& game, int jobSecond) {
  if (game.ship.invulnerable == 1 && jobSecond > game.ship.hitSecond + 1) {
    game.ship.invulnerable = 0;
    game.ship.hitSecond = 0;
  }
}

void SetTint(const Rgb& tint) { SetDrawColor(tint.r, tint.g, tint.b); }

} // namespace

// The second test also sees the first one's result: x 2600 with w 1100 first becomes -1612, then
// 436.
float ScrollWrap(float x, float w) {
  if (x > 2560.0f) x = -512.0f - w;
  if (x < -1536.0f) x = 1536.0f - w;
  return x;
}

void StartTilePositions(Game& game) {
  LayerState& l = game.layers;
  for (int i = 0; i < 3; ++i) l.terrainTileX[i] = TileStart[i];
  for (int i = 0; i < 3; ++i) l.backgroundTileX[i] = TileStart[i];
  for (int i = 0; i < 3; ++i) l.foregroundTileX[i] = TileStart[i];
}

// Uses speedX and worldY as the previous frame left them.
void BackgroundLayer(Game& game) {
  LayerState& l = game.layers;
  // The background follows worldY at a fifth of its rate: worldY 100 puts it at 492.
  float y = 512.0f - game.ship.worldY / 5.0f;
  SetTint(game.levels.backgroundTint[game.level]);
  for (int i = 0; i < 3; ++i) {
    SetDrawScale(1.003, 1.003);
    l.backgroundTileX[i] = ScrollWrap(l.backgroundTileX[i] - game.ship.speedX / 5.0f, 0.0f);
    DrawTile(game.assets.backgroundTiles[i], l.backgroundTileX[i], y);
  }
}

// terrainY is still the previous frame's here.
void AlienBugDraw(Game& game) {
  SetDrawScale(0.3, 0.3);
  RenderImage(game.assets.flyerPictures[0], game.flyers.flyerX[0],
              game.layers.terrainY - game.flyers.flyerY[0], 0);
}

void FrameValues(Game& game) {
  SetDrawAlpha(1);
  // worldY 0 gives terrainY 1024; terrain, flyers, pads and cargo are all placed relative to this
  // value.
  game.layers.terrainY = 1024.0f - game.ship.worldY;
  // Taken from speedX here, so all three terrain tiles move by the same shift even if a crash
  // reverses speedX between them.
  game.layers.scrollShift = game.ship.speedX;
  SetDrawScale(1, 1);
}

int JobSecondsNow(const Game& game) {
  // The clock wraps; the difference of two readings does not care.
  std::uint32_t elapsed = static_cast<std::uint32_t>(MillisecondClock()) -
                          static_cast<std::uint32_t>(game.job.jobClock);
  return static_cast<std::int32_t>(elapsed) / 1000;
}

// The flyer test does not depend on the tile, so one flyer contact counts as a crash on each of
// the three terrain passes.
bool CrashCheck(const Game& game, int tile) {
  TImage ship = ShipTestPicture(game);
  int x = TruncateToInt(game.layers.terrainTileX[tile]);
  int y = TruncateToInt(game.layers.terrainY);
  if (TestPixelCollision(game.assets.terrainTiles[tile], x, y, 0, ship, game.ship.shipTestX,
                         game.ship.shipTestY, 0))
    return true;
  return HitsFlyer(game, ship);
}

void CrashResponse(Game& game, int jobSecond) {
  ShipState& s = game.ship;
  // Damage is taken once per invulnerable spell, at 10 health a hit; the bounce below happens on
  // every call.
  if (s.invulnerable == 0) {
    s.health -= 10;
    s.invulnerable = 1;
    s.hitSecond = jobSecond;
  }
  if (IsPlaybackActive(game.assets.crashChannel) == 0 && game.soundEnabled == 1)
    PlayClip(game.assets.crash, game.assets.crashChannel);
  s.speedX = -s.speedX;
  s.worldY = game.layers.safeWorldY;
  s.speedY = s.speedY * -1.5f;
  s.liftSpeed = 1.0f;
}

// Tiles move by this frame's scrollShift but wrap with speedX as it stands,
// which a crash on an earlier tile may have reversed.
void TerrainLayer(Game& game) {
  LayerState& l = game.layers;
  for (int i = 0; i < 3; ++i) {
    l.terrainTileX[i] = ScrollWrap(l.terrainTileX[i] - l.scrollShift, game.ship.speedX);
    SetTint(game.levels.terrainTint[game.level]);
    DrawTile(game.assets.terrainTiles[i], l.terrainTileX[i], l.terrainY);
    int second = JobSecondsNow(game);
    EndInvulnerability(game, second);
    // A tile without contact stores worldY as the point that a later crash returns the ship to.
    if (CrashCheck(game, i))
      CrashResponse(game, second);
    else
      l.safeWorldY = game.ship.worldY;
  }
}

// Uses speedX and worldY after this frame's flight and crashes.
void ForegroundLayer(Game& game) {
  LayerState& l = game.layers;
  // The foreground follows worldY at 1.3 times its rate: worldY 100 puts it at 1370.
  float y = 1500.0f - 1.3f * game.ship.worldY;
  SetDrawAlpha(1);
  for (int i = 0; i < 3; ++i) {
    float step = 2.0f * game.ship.speedX;
    l.foregroundTileX[i] = ScrollWrap(l.foregroundTileX[i] - step, step);
    DrawTile(game.assets.foregroundTiles[i], l.foregroundTileX[i], y);
  }
  SetDrawScale(1, 1);
}

/*
 * Runs the ship's flight each frame and draws it. ControlsStep calls the private steps in a fixed
 * order: the turn animation, vertical damping, thrust or motor idle, the controls for the current
 * gear, the speed limit, then wind and movement. It finishes by resetting the draw state and
 * putting the ship's test point at the screen centre, where ShipStep later draws the picture. Gear
 * state is kept per level, and 0 (gear up) is the only setting that allows turning, wind and
 * strong steering.
 */
#include "game/flight.h"

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace {

// A reference into gearDown for the current level, so a toggle changes only that level's entry.
int& Gear(Game& game) { return game.ship.gearDown[game.level]; }

double FlameAlpha() { return 0.5 + RandomInRange(5) / 50.0; }

void DrawFlame(const Game& game, double alpha, double rotation, double sx, double sy, double x,
               double y) {
  SetDrawAlpha(alpha);
  SetDrawRotation(rotation);
  SetDrawScale(sx, sy);
  RenderImage(game.assets.flame, x, y, 0);
}

// The two main flames share one alpha and one rotation. Facing right they
// keep the full scale while their places follow shipScale.
void MainFlames(const Game& game) {
  const ShipState& s = game.ship;
  // Main flames are drawn only while the turn animation rests at frame 0 or 12, never mid-turn.
  if (s.turnFrame != 0.0f && s.turnFrame != 12.0f) return;
  double k = s.shipScale;
  double alpha = FlameAlpha();
  double rotation = 270.0 + RandomInRange(8) + 7.0 * s.speedX;
  double scale = s.turnFrame == 0.0f ? 0.4 : 0.4 * k;
  DrawFlame(game, alpha, rotation, scale, scale, 512 - 25 * k, 384 + 35 * k);
  DrawFlame(game, alpha, rotation, scale, scale, 512 + 15 * k, 384 + 35 * k);
}

void LeftSideFlame(const Game& game) {
  const ShipState& s = game.ship;
  if (s.turnFrame != 12.0f) return;
  double k = s.shipScale, v = s.speedX;
  double alpha = FlameAlpha();
  double rotation = 180.0 + RandomInRange(8);
  // The side flame grows with speed: at v = -1 and k = 1 it is 0.24 wide and 0.25 tall.
  DrawFlame(game, alpha, rotation, 0.2 - v * k / 25.0, (0.2 - v / 20.0) * k, 512 + 55 * k,
            384 - 25 * k);
}

void RightSideFlame(const Game& game) {
  const ShipState& s = game.ship;
  if (s.turnFrame != 0.0f) return;
  double k = s.shipScale, v = s.speedX;
  double alpha = FlameAlpha();
  double rotation = RandomInRange(8);
  DrawFlame(game, alpha, rotation, (0.2 + v / 25.0) * k, (0.2 + v / 20.0) * k, 512 - 55 * k,
            384 - 25 * k);
}

void Turning(Game& game) {
  ShipState& s = game.ship;
  if (Gear(game) != 0) return;
  if (s.speedX < -0.9f) {
    s.turning = 0;
    if (s.turnFrame != 12.0f) {
      s.turning = 1;
      s.turnFrame += 0.5f;
    }
  }
  if (s.speedX > 0.9f) {
    s.turning = 0;
    if (s.turnFrame != 0.0f) {
      s.turning = 1;
      s.turnFrame -= 0.5f;
    }
  }
}

void VerticalDamping(ShipState& s) {
  if (s.landed == 1) s.speedY = 0;
  s.speedY += 0.02f;
  // Positive speedY never survives to the next frame, so a Down press only acts on this frame's
  // Move.
  if (s.speedY > 0) s.speedY = 0;
}

void Thrust(Game& game) {
  ShipState& s = game.ship;
  s.landed = 0;
  s.speedY -= 0.09f;
  // The motor clip is replayed whenever its channel falls idle, which keeps it looping while Up is
  // held.
  if (game.soundEnabled == 1 && IsPlaybackActive(game.assets.motorChannel) == 0)
    PlayClip(game.assets.motor, game.assets.motorChannel);
  MainFlames(game);
}

// The idle sound starts once, in the first frame after Up is let go.
void MotorIdle(Game& game) {
  if (game.soundEnabled == 1 && IsPlaybackActive(game.assets.motorChannel) == 1) {
    StopPlayback(game.assets.motorChannel);
    PlayClip(game.assets.motorIdle, game.assets.motorIdleChannel);
  }
}

void ReadGearKey(Game& game) {
  if (game.ship.turning == 0 && CountKeyPresses(KeySpace) > 0) GearToggle(game);
}

void GearUpControls(Game& game) {
  ShipState& s = game.ship;
  if (s.landed == 0 && IsKeyHeld(KeyDown)) s.speedY += 0.05f;
  if (IsKeyHeld(KeyLeft) && s.landed == 0) {
    LeftSideFlame(game);
    s.speedX -= 0.05f;
  }
  if (IsKeyHeld(KeyRight) && s.landed == 0) {
    RightSideFlame(game);
    s.speedX += 0.05f;
  }
  ReadGearKey(game);
}

void GearDownControls(Game& game) {
  ShipState& s = game.ship;
  if (s.landed == 0 && IsKeyHeld(KeyDown)) s.speedY += 0.02f;
  if (IsKeyHeld(KeyLeft) && s.landed == 0) s.speedX -= 0.005f;
  if (IsKeyHeld(KeyRight) && s.landed == 0) s.speedX += 0.005f;
  ReadGearKey(game);
}

void SpeedLimit(ShipState& s) {
  // For example, turbo 2 gives a limit of ±5.
  float limit = 3.0f + s.turbo;
  if (s.speedX > limit) s.speedX = limit;
  if (s.speedX < -limit) s.speedX = -limit;
}

void Move(Game& game) {
  ShipState& s = game.ship;
  // Wind is added after SpeedLimit, so the stored speedX can exceed the limit until the next frame
  // clamps it.
  if (Gear(game) == 0) s.speedX += game.levels.wind[game.level];
  s.worldY = s.worldY + s.speedY - s.liftSpeed;
  if (s.worldY < -1500.0f) {
    s.worldY = -1500.0f;
    s.speedY = 0;
  }
}

} // namespace

void GravityStep(Game& game) { game.ship.liftSpeed -= 0.025f; }

void GearToggle(Game& game) {
  int& gear = Gear(game);
  // Any value other than 1 becomes 1.
  gear = gear == 1 ? 0 : 1;
  TAudioClip sound = gear == 0 ? game.assets.gearIn : game.assets.gearOut;
  if (IsPlaybackActive(game.assets.gearChannel) == 0 && game.soundEnabled == 1)
    PlayClip(sound, game.assets.gearChannel);
}

void ControlsStep(Game& game) {
  Turning(game);
  VerticalDamping(game.ship);
  if (IsKeyHeld(KeyUp)) Thrust(game);
  if (!IsKeyHeld(KeyUp)) MotorIdle(game);
  if (Gear(game) == 0) GearUpControls(game);
  // Tested after the gear-up block, so it also runs in the frame that lowered the gear.
  if (Gear(game) == 1) GearDownControls(game);
  SpeedLimit(game.ship);
  Move(game);
  SetDrawAlpha(1);
  SetDrawScale(1, 1);
  SetDrawRotation(0);
  game.ship.shipTestX = 512;
  game.ship.shipTestY = 384;
}

void ShipStep(Game& game) {
  const ShipState& s = game.ship;
  SetDrawColor(255, 255, 255);
  SetDrawRotation(s.speedX);
  SetDrawScale(s.shipScale, s.shipScale);
  SetDrawAlpha(s.invulnerable == 1 ? 0.5 : 1.0);
  if (s.exploding != 1) {
    int frame = TruncateToInt(s.turnFrame);
    // turnFrame runs from 0 to 12 in half steps, and truncation maps it to pictures 0 to 12. An
    // index out of range draws NullObject.
    TImage picture = frame >= 0 && frame < ShipFrames ? game.assets.shipPictures[frame] : NullObject;
    RenderImage(picture, s.shipTestX, s.shipTestY, 0);
  }
  SetDrawAlpha(1);
  SetDrawRotation(0);
}

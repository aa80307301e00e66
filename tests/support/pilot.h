// The test pilot: a small controller that flies the ship from the game state
// alone, as a player would from the screen. After every shown frame it reads
// the running game and holds or presses keys for the next frame: it cruises
// above the ground it sees in the terrain pictures, hovers over the platform
// of the current job, lowers the gear, sinks onto the pad, takes off again
// and flies on. It presses Enter on the title and the end-of-level screens.
//
// It knows nothing of a particular level: platform positions, ground shape,
// wind and flyers are all read from the game as it runs.
#pragma once
#include "game/state.h"

#include <cstdint>
#include <map>
#include <vector>

struct PilotKeys {
  bool up = false, down = false, left = false, right = false;
  bool space = false; // one press
  bool enter = false; // one press
};

class Pilot {
public:
  // Decides the keys for the next frame from the state after this one.
  PilotKeys Decide(const Game& game);
  // Decides and sends the keys to the headless backend (HeadlessPressKey).
  void Fly(const Game& game);

  // What the pilot is doing, for failure messages.
  const char* Phase() const;

  // Screen y of the highest solid terrain pixel in screen column x (a large
  // number when the column is empty), as CrashCheck would place the tiles.
  int TerrainTop(const Game& game, int x);

private:
  enum class Mode { Cruise, Hover, Descend, Landed };

  struct Shape { // opaque extent of a picture around its anchor
    int left = 0, right = 0, top = 0, bottom = 0;
    bool empty = true;
  };

  const std::vector<int>& ColumnTops(TImage image);
  Shape ShapeOf(TImage image);
  int GroundClearance(const Game& game, int fromX, int toX, int shipBottom);
  int FlyerDanger(const Game& game, const Shape& ship);
  float TargetDx(const Game& game) const;
  void Horizontal(const Game& game, float wantSpeed, PilotKeys& keys) const;
  void Vertical(const Game& game, float wantVelocity, PilotKeys& keys) const;
  PilotKeys Play(const Game& game);

  Mode mode_ = Mode::Cruise;
  float lastTurnFrame_ = 0;
  int turnDirection_ = 0;
  PilotKeys held_;
  std::map<std::uint32_t, std::vector<int>> columnTops_;
  std::map<std::uint32_t, Shape> shapes_;
};

// Where each world's home base and four platforms stand, and the size of the
// layer tiles: what the terrain generator shapes the ground around and what
// the geometry tests check. Positions are the game's own world table: x is the
// screen x at world load (terrain tiles centred at -512, 512 and 1536), y is
// relative to the terrain tiles' centre line.
#pragma once

namespace layout {

struct PadSpot {
  float x;
  float y;
};

struct World {
  const char* name;      // "desert", "winter", "city"
  const char* tileDir;   // folder of the world's tiles below the game folder
  int tileFlags;         // load flags of the terrain and foreground tiles
  PadSpot base;          // the home base
  PadSpot platforms[4];  // cargo platforms 0 to 3
  int lightOffset;
};

constexpr World Worlds[3] = {
    {"desert", "gfx/level3/", 1, {655, -225}, {{-216, 157}, {1308, -2}, {1672, -208}, {2252, -92}}, 66},
    {"winter", "gfx/level2/", 1, {822, -275}, {{-60, 324}, {1166, 320}, {1723, 330}, {2275, 277}}, 73},
    {"city", "gfx/level1/", 0, {1280, 195}, {{-332, -298}, {642, -148}, {1592, -220}, {2279, 30}}, 66},
};

// The three tiles of a layer stand 1024 px apart and loop over 3072 px. Each
// tile is a little wider than its step so that the few pixels a wrap can
// shift a tile never open a gap; the overlap repeats the neighbour's pixels.
constexpr int TileStep = 1024;
constexpr int LoopWidth = 3 * TileStep;
constexpr int TileOverlap = 8;
constexpr int TileWidth = TileStep + 2 * TileOverlap;
constexpr int FirstTileCentreX = -512;
constexpr int TerrainTileHeight = 1536; // solid ground reaches below the screen at the lowest pad
constexpr int BackgroundTileHeight = 1680; // covers the screen from the ceiling to the ground
constexpr int ForegroundTileHeight = 1100;

// Flat ground around a pad centre: the platform picture's half width plus
// room for the slide a wrap can cause.
constexpr int PlatformHalfWidth = 88;
constexpr int FlatHalfWidth = PlatformHalfWidth + 80;
// Heights the ground keeps to, relative to the tile centre line: the highest
// leaves the ship clear at its start height, the lowest keeps the tile's
// bottom edge below the screen.
constexpr int HighestGround = -360;
constexpr int LowestGround = 380;

// Picture geometry relative to a pad's y: the invisible pad bar is centred
// 15 px above it, the platform picture 52 px above it.
constexpr int PadAbove = 15;
constexpr int PlatformAbove = 52;
constexpr int PadHalfWidth = 72;
constexpr int PadHeight = 3;

// Start: the ship stands at screen (512, 384) and the terrain at 1024 - 200.
constexpr int ShipX = 512;
constexpr int ShipY = 384;
constexpr int StartTerrainY = 824;

// Loop coordinate (0..3071) of a screen x at world load.
constexpr float LoopU(float screenX) {
  float u = screenX - (FirstTileCentreX - TileStep / 2);
  while (u < 0) u += LoopWidth;
  while (u >= LoopWidth) u -= LoopWidth;
  return u;
}

} // namespace layout

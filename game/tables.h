// The built-in level and world tables: nothing about a level or a world is
// read from a file.
#pragma once
#include "game/state.h"

constexpr int WorldCount = 3;

// One row per world (world 1..3).
struct WorldDef {
  int worldSong;             // index into Assets::worldSongs (0 winter, 1 desert, 2 city)
  const char* tileDirectory; // "gfx/levelN/": peli, tausta and etu tiles
  int tileFlags;             // flags of the terrain and foreground tiles
  std::array<const char*, 4> portraits;
  float baseX, baseY;
  int lightOffset;
  std::array<float, PlatformCount> platformX, platformY;
};

// The row of `world` (1..3).
const WorldDef& WorldDefOf(int world);

// Writes rows 0..8 of every column: the texts first, then the other columns
// row by row. deliveriesNeeded of every row becomes `deliveriesPerLevel`.
// overlayAlpha of rows 3 and 6 and all of row 9 are left as they are.
void FillLevelTable(LevelTable& table, int deliveriesPerLevel);

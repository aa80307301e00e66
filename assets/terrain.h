// The terrain tiles "peli1.png" to "peli3.png" of a world: the solid ground
// the ship lands on and crashes into.
#pragma once
#include "assets/canvas.h"
#include "assets/ground.h"
#include <string>

// Paints tile `tile` (0..2) of the world's terrain.
Canvas PaintTerrainTile(int world, const Ground& g, int tile);
void WriteTerrainTiles(const std::string& gameDir, int world, const Ground& g);

// Loop x of a tile's pixel column (tiles overlap their neighbours a little).
int TileColumnU(int tile, int px);

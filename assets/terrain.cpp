/*
 * Paints a world's three terrain tiles one pixel column at a time. Each column maps to a loop x,
 * and the ground's top at that x decides which rows are covered. A per-world function colours each
 * covered pixel from its loop x, its height about the tile centre and its depth below the ground
 * line. The home base slab and glow are then painted over the ground. WriteTerrainTiles saves the
 * tiles as peli1 to peli3 in the world's tile folder, masked when the world's tileFlags is 1.
 */
#include "assets/terrain.h"
#include "assets/image_io.h"
#include "assets/noise.h"
#include "assets/rng.h"
#include <algorithm>
#include <cmath>

using namespace layout;

// Tile 0, pixel 0 maps to WrapU(-8), one overlap before the loop's start, and tile 1, pixel 8 maps
// to 1024.
int TileColumnU(int tile, int px) { return WrapU(tile * TileStep + px - TileOverlap); }

namespace {

constexpr float HalfHeight = TerrainTileHeight / 2.0f;

struct Cell {
  int u;       // loop x
  float ly;    // y relative to the tile centre (pixel centre)
  float depth; // below the ground line
};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

//------------------------------------------------------------------------------
// Desert: wind-rippled sand over red rock strata.
Color DesertGround(const Cell& c) {
  static const Noise2 warp{24, 11}, grain{96, 12}, dune{48, 13};
  const float fx = c.u / 128.0f, fy = c.ly / 128.0f;
  // The sand depth is 14 px plus up to 10 px of noise, and it varies only along x.
  const float sandDepth = 14 + 10 * dune.At(fx, 0.5f);
  if (c.depth < sandDepth) {
    const float ripple = std::sin((c.u * 0.35f + c.ly * 1.3f) + 3 * warp.At(fx * 2, fy * 2));
    Color sand = Mix(Rgb(246, 214, 158), Rgb(226, 178, 118), Clamp01(c.depth / sandDepth));
    return Scale(sand, 1.0f + 0.04f * ripple);
  }
  const float band = (c.ly + 30 * warp.At(fx, fy)) / 22.0f;
  // The & 3 keeps the layer in 0..3 for negative bands too: floor(-0.5) is -1, and -1 & 3 is 3.
  const int layer = static_cast<int>(std::floor(band)) & 3;
  static const Color strata[4] = {Rgb(196, 112, 70), Rgb(214, 146, 96), Rgb(170, 92, 60), Rgb(222, 170, 112)};
  Color rock = strata[layer];
  rock = Scale(rock, 0.92f + 0.08f * grain.At(fx * 4, fy * 4));
  // Below 60 px the rock darkens toward deep red-brown, and it is fully dark at 560 px.
  return Mix(rock, Rgb(110, 58, 40), Clamp01((c.depth - 60) / 500.0f));
}

//------------------------------------------------------------------------------
// Winter: a snow blanket on blue-grey rock.
Color WinterGround(const Cell& c) {
  static const Noise2 drift{40, 21}, crack{64, 22};
  const float fx = c.u / 128.0f, fy = c.ly / 128.0f;
  const float snowDepth = 12 + 9 * drift.At(fx, 0.3f);
  if (c.depth < snowDepth) {
    const float t = Clamp01(c.depth / snowDepth);
    return Mix(Rgb(250, 252, 255), Rgb(196, 214, 238), t * t);
  }
  // Slanted layers of granite, shaded by broad noise, with thin dark cracks.
  const float n = Fbm(crack, fx * 1.5f, fy * 1.5f, 3);
  const float layer = std::sin((c.ly + c.u * 0.35f) / 19.0f + 2.5f * n);
  Color rock = Mix(Rgb(118, 128, 150), Rgb(86, 96, 118), Clamp01(0.5f + 0.6f * n));
  rock = Scale(rock, 0.94f + 0.06f * layer);
  // Cracks appear where a second noise sample is close to zero, which draws thin lines.
  if (std::fabs(Fbm(crack, fx * 3 + 7, fy * 3, 2)) < 0.012f) rock = Scale(rock, 0.7f);
  return Mix(rock, Rgb(62, 70, 92), Clamp01((c.depth - 40) / 900.0f));
}

//------------------------------------------------------------------------------
// City: facades with windows above a dark street.
const Building* TallestAt(const Ground& g, int u) {
  const Building* best = nullptr;
  for (const Building& b : g.buildings) {
    // The second test finds buildings whose range runs past LoopWidth. Where buildings overlap,
    // the smallest top, meaning the highest roof, wins.
    const bool inside = (u >= b.u0 && u < b.u1) || (u + LoopWidth >= b.u0 && u + LoopWidth < b.u1);
    if (inside && (!best || b.top < best->top)) best = &b;
  }
  return best;
}

Color CityGround(const Ground& g, const Cell& c) {
  const Building* b = TallestAt(g, c.u);
  if (!b || c.ly < b->top) return Mix(Rgb(58, 58, 66), Rgb(36, 36, 44), Clamp01(c.depth / 80)); // street
  static const Color facades[5] = {Rgb(118, 112, 124), Rgb(150, 96, 78), Rgb(80, 104, 136),
                                   Rgb(170, 160, 140), Rgb(96, 120, 110)};
  // bu is the x inside the building, wrapped so that a building crossing the loop end still counts
  // from u0.
  const int bu = (c.u - b->u0 + LoopWidth) % LoopWidth;
  const int bw = (b->u1 - b->u0);
  const float by = c.ly - b->top;
  Color wall = facades[b->style % 5];
  if (by < 5) return Mix(Rgb(200, 200, 210), wall, by / 5); // roof edge
  if (bu < 2 || bu >= bw - 2) return Scale(wall, 0.6f);    // corner shadow
  // Windows are 8 px wide on a 14 px pitch, starting 6 px in from each side. They are 11 px tall
  // on a 20 px pitch, starting 12 px below the roof. col and row number each window.
  const int col = (bu - 6) / 14, row = static_cast<int>(by - 12) / 20;
  const bool inWindow = bu >= 6 && bu < bw - 6 && (bu - 6) % 14 < 8 && by >= 12 &&
                        static_cast<int>(by - 12) % 20 < 11;
  if (inWindow) {
    // The seed is made from the building, column and row, so a window keeps its state wherever it
    // is painted. 45% of windows are lit warm, 10% are lit blue and the rest are dark.
    Rng lit(static_cast<std::uint64_t>(b->u0) * 7919 + col * 131 + row);
    const double r = lit.Unit();
    if (r < 0.45) return Rgb(255, 222, 130);
    if (r < 0.55) return Rgb(170, 220, 255);
    return Rgb(40, 52, 70);
  }
  return Scale(wall, 0.95f - 0.25f * Clamp01(by / 700));
}

Color GroundColor(int world, const Ground& g, const Cell& c) {
  switch (world) {
  case 0: return DesertGround(c);
  case 1: return WinterGround(c);
  default: return CityGround(g, c);
  }
}

// The home base: a concrete slab with a pale landing glow above it. The glow
// is translucent enough (alpha below one half) never to count as ground.
void PaintBase(int world, Canvas& c, int tile) {
  const PadPlace base = PadPlaces(world).front();
  for (int px = 0; px < c.width; ++px) {
    const int u = TileColumnU(tile, px);
    float d = std::fabs(u - base.u);
    // Distance is measured around the loop, so a base near u 0 also paints columns near 3071.
    d = std::min(d, LoopWidth - d);
    if (d > 110) continue;
    const int groundRow = static_cast<int>(base.y + HalfHeight);
    for (int py = groundRow; py < groundRow + 12 && py < c.height; ++py) {
      // The top 4 rows form yellow and grey stripes that shift one row per 12 px block.
      const bool stripe = ((u / 12) + py) % 2 == 0 && py < groundRow + 4;
      c.At(px, py) = stripe ? Rgb(250, 200, 40) : Rgb(150, 152, 158);
    }
    if (d > 78) continue;
    for (int k = 1; k <= 12; ++k) {
      const int py = groundRow - k;
      // The glow's alpha falls from about 0.415 at k=1 to about 0.035 at k=12.
      Color glow = Rgb(150, 235, 255, 0.45f * (1 - k / 13.0f));
      c.At(px, py) = glow;
    }
  }
}

} // namespace

Canvas PaintTerrainTile(int world, const Ground& g, int tile) {
  Canvas c(TileWidth, TerrainTileHeight);
  for (int px = 0; px < c.width; ++px) {
    const int u = TileColumnU(tile, px);
    const float top = g.top[u];
    for (int py = 0; py < c.height; ++py) {
      const float ly = py + 0.5f - HalfHeight;
      // This gives the fraction of the row below the ground top. With the top at 10.3, row 778
      // gets 778+1-768-10.3 = 0.7, row 779 is clamped to 1, and row 777 is skipped.
      const float cover = Clamp01(py + 1 - HalfHeight - top);
      if (cover <= 0) continue;
      Color col = GroundColor(world, g, Cell{u, ly, ly - top});
      col.a = cover;
      c.At(px, py) = col;
    }
  }
  // The base is painted after the ground so that it overwrites it.
  PaintBase(world, c, tile);
  return c;
}

void WriteTerrainTiles(const std::string& gameDir, int world, const Ground& g) {
  const std::string dir = gameDir + "/" + Worlds[world].tileDir;
  const bool masked = Worlds[world].tileFlags == 1;
  for (int t = 0; t < 3; ++t)
    WritePng(dir + "peli" + std::to_string(t + 1) + ".png", PaintTerrainTile(world, g, t), Alpha::Keep, masked);
}

/*
 * Paints the far background tiles and the near foreground tiles for world 0, world 1 and any other
 * world, three of each. A background pixel starts as a per-world sky gradient by local height. Two
 * ridge layers are then alpha-blended over it, far layer first; the ridges come from PeriodicLine
 * over LoopWidth, so they join across the loop. A foreground tile gets rolling mounds from
 * periodic Fbm and then up to 14 objects placed along the loop. The objects come from an Rng
 * seeded per world, so every tile agrees on where they stand.
 */
#include "assets/scenery.h"
#include "assets/canvas.h"
#include "assets/image_io.h"
#include "assets/noise.h"
#include "assets/rng.h"
#include "assets/terrain.h"
#include "assets/world_layout.h"
#include <algorithm>
#include <cmath>
#include <vector>

using namespace layout;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A far ridge line over the loop, in local y (down positive).
std::vector<float> Ridge(std::uint64_t seed, float base, float amp, int highest, float rough) {
  // Harmonics start at 3, so each ridge shows at least three swells over the loop. The result lies
  // in base ± amp: Ridge(311, 40, 110, …) spans -70..150 in local y.
  std::vector<float> line = PeriodicLine(LoopWidth, seed, 3, highest, rough);
  for (float& v : line) v = base + amp * v;
  return line;
}

struct Layer {
  std::vector<float> top;
  Color near, far; // colour at the ridge, colour deep below
  // The depth below the ridge, in pixels, over which the colour goes from near to far.
  float fade;
};

Color SkyDesert(float ly) {
  // Two linear segments meet at ly = -300. The upper one runs from -840 to -300, and the lower one
  // ends 380 px further down, so ly = -110 sits halfway through the lower segment.
  if (ly < -300) return Mix(Rgb(40, 80, 160), Rgb(110, 150, 210), Clamp01((ly + 840) / 540));
  return Mix(Rgb(110, 150, 210), Rgb(252, 206, 150), Clamp01((ly + 300) / 380));
}
Color SkyWinter(float ly) {
  if (ly < -300) return Mix(Rgb(20, 40, 90), Rgb(120, 160, 210), Clamp01((ly + 840) / 540));
  return Mix(Rgb(120, 160, 210), Rgb(228, 236, 248), Clamp01((ly + 300) / 380));
}
Color SkyCity(float ly) {
  if (ly < -300) return Mix(Rgb(16, 14, 48), Rgb(80, 50, 110), Clamp01((ly + 840) / 540));
  return Mix(Rgb(80, 50, 110), Rgb(250, 140, 90), Clamp01((ly + 300) / 400));
}

Color Sky(int world, int u, float ly) {
  Color c = world == 0 ? SkyDesert(ly) : world == 1 ? SkyWinter(ly) : SkyCity(ly);
  if (world == 1) { // aurora ribbons high up
    static const Noise2 n{12, 301};
    // The noise x is u/256 with period 12, so the ribbon repeats every 3072 columns of u. The
    // ribbon centre wanders up to 90 px about ly = -560.
    const float wave = -560 + 90 * Fbm(n, u / 256.0f, 0.2f, 3);
    // A Gaussian band: strength 0.45 on the wave line, and about 0.17 at 50 px away.
    const float a = std::exp(-std::pow((ly - wave) / 50.0f, 2.0f)) * 0.45f;
    c = Mix(c, Rgb(120, 255, 170), a);
  }
  if (world == 0) { // the sun's haze
    const float d = std::hypot(u - 1400.0f, ly + 180);
    // A bright core that fades to nothing within 60 px, added to a wide halo of weight 0.35
    // reaching 420 px, both around (1400, -180).
    c = Mix(c, Rgb(255, 246, 220), Clamp01(1 - d / 60) + 0.35f * Clamp01(1 - d / 420));
  }
  return c;
}

std::vector<Layer> Layers(int world) {
  // The first layer is blended first and sits higher, so it reads as farther away. The second,
  // with a larger base, covers it lower down.
  switch (world) {
  case 0:
    return {{Ridge(311, 40, 110, 14, 0.9f), Rgb(196, 140, 150), Rgb(170, 120, 130), 600},
            {Ridge(312, 170, 60, 24, 1.1f), Rgb(214, 150, 100), Rgb(170, 110, 80), 500}};
  case 1:
    return {{Ridge(321, 20, 170, 30, 0.8f), Rgb(236, 242, 252), Rgb(150, 170, 205), 420},
            {Ridge(322, 180, 70, 30, 1.0f), Rgb(200, 214, 236), Rgb(120, 140, 180), 500}};
  default:
    return {{Ridge(331, 120, 60, 40, 0.4f), Rgb(60, 44, 90), Rgb(40, 30, 64), 600},
            {Ridge(332, 210, 50, 60, 0.3f), Rgb(40, 30, 60), Rgb(24, 20, 40), 600}};
  }
}

// City skylines: the ridge line quantised into blocks, with tiny windows.
float BlockTop(const std::vector<float>& ridge, int u, int width) {
  // All columns of one block read the ridge at the block's first column and round it to 8 px,
  // giving flat roofs. For example, u = 50 with width 24 reads column 48, and a height of 37.3
  // becomes 40.
  const int start = (u / width) * width;
  return std::round(ridge[start] / 8) * 8;
}

Color BackgroundPixel(int world, const std::vector<Layer>& layers, int u, float ly) {
  Color c = Sky(world, u, ly);
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& L = layers[i];
    const int blockWidth = i == 0 ? 24 : 36;
    // u indexes the ridge directly, so it must be a loop column from 0 to LoopWidth - 1.
    const float top = world == 2 ? BlockTop(L.top, u, blockWidth) : L.top[u];
    const float depth = ly - top;
    // Pixels more than half a pixel above the ridge get nothing from this layer. From -0.5 to 0.5
    // the alpha set below ramps 0..1, giving a one-pixel soft edge.
    if (depth < -0.5f) continue;
    Color layer = Mix(L.near, L.far, Clamp01(depth / L.fade));
    // Windows leave a 4 px margin at each block's left edge and start 4 px below the roof.
    if (world == 2 && depth > 4 && (u % blockWidth) > 3) {
      const int wx = (u % blockWidth) / 4, wy = static_cast<int>(depth) / 7;
      // The seed depends only on the block, window column, window row and layer. Each 4×7 cell is
      // therefore wholly lit or dark, and about 30% of cells light, on a 2×3 pane.
      Rng lit(static_cast<std::uint64_t>(u / blockWidth) * 977 + wx * 31 + wy + i * 7);
      if ((u % 4) < 2 && (static_cast<int>(depth) % 7) < 3 && lit.Unit() < 0.3) layer = Rgb(255, 210, 120);
    }
    if (world == 1 && depth < 40) { // snow caps shade with slope
      // The next column wraps at LoopWidth. A top that drops toward the right gives a positive
      // slope, which darkens the cap by up to 25% once the slope reaches 4 px.
      const float slope = L.top[(u + 1) % LoopWidth] - L.top[u];
      layer = Scale(layer, 1.0f - Clamp01(slope * 0.25f) * 0.25f);
    }
    layer.a = Clamp01(depth + 0.5f);
    Blend(c, layer);
  }
  return c;
}

//------------------------------------------------------------------------------
// Foreground: sparse near scenery along the bottom of the tile.
Canvas ForegroundTile(int world, int tile) {
  Canvas c(TileWidth, ForegroundTileHeight);
  // The seed depends on the world only, not the tile. Every tile replays the same object positions
  // and heights, which is what lets an object cut by a tile edge continue on the neighbour.
  Rng rng(700 + world * 10);
  const float base = ForegroundTileHeight / 2.0f;
  auto X = [&](float u) { // loop x to this tile's pixel column, or a far value
    // Moves a loop position into this tile's pixels. Positions past the loop seam are shifted by
    // LoopWidth, so an object near the loop's end is also found from the tile at its start.
    float px = u - tile * TileStep + TileOverlap;
    if (px < -300) px += LoopWidth;
    if (px > TileWidth + 300) px -= LoopWidth;
    return px;
  };
  const Noise2 mound{24, 800 + static_cast<std::uint64_t>(world)};
  // Rolling mounds along the bottom.
  for (int px = 0; px < c.width; ++px) {
    const int u = TileColumnU(tile, px);
    // The noise x is u/128 with period 24, which repeats every 3072 columns of u. The mound top is
    // base + 420 ± 50.
    const float top = base + 420 + 50 * Fbm(mound, u / 128.0f, 0.5f, 3);
    for (int py = std::max(0, static_cast<int>(top)); py < c.height; ++py) {
      Color col = world == 0 ? Rgb(150, 96, 60) : world == 1 ? Rgb(236, 244, 255) : Rgb(30, 30, 40);
      if (world == 1) col = Mix(col, Rgb(170, 190, 225), Clamp01((py - top) / 120));
      if (world == 0) col = Mix(col, Rgb(96, 58, 36), Clamp01((py - top) / 120));
      // Gives a soft top edge: a pixel fully below the top line is opaque.
      col.a = Clamp01(py + 1 - top);
      c.At(px, py) = col;
    }
  }
  // Objects spaced over the loop; each is drawn on every tile it reaches.
  for (int i = 0; i < 14; ++i) {
    // Fourteen evenly spaced slots, each pushed right by up to 120 px.
    const float u = i * (LoopWidth / 14.0f) + static_cast<float>(rng.Range(0, 120));
    const float x = X(u);
    const float h = static_cast<float>(rng.Range(140, 260));
    const float ground = base + 440;
    // The skip comes after both random draws, so skipped objects still consume their numbers and
    // the sequence stays in step across the three tiles.
    if (x < -150 || x > c.width + 150) continue;
    // A box 120 px each side of the object, 80 px above its top and 40 px below the ground, handed
    // to every Fill.
    const int bx0 = static_cast<int>(x) - 120, bx1 = static_cast<int>(x) + 120;
    const int by0 = static_cast<int>(ground - h) - 80, by1 = static_cast<int>(ground) + 40;
    auto Fill = [&](const Shape& shape, const Paint& paint) { ::Fill(c, shape, paint, 1.0f, bx0, by0, bx1, by1); };
    auto Glow = [&](float gx, float gy, float r, Color col) { ::Glow(c, gx, gy, r, col); };
    if (world == 0) { // saguaro cactus
      const Color green = Rgb(70, 120, 60);
      Fill(Segment(x, ground, x, ground - h, 13), Solid(green));
      Fill(Segment(x - 13, ground - h * 0.45f, x - 36, ground - h * 0.45f, 9), Solid(green));
      Fill(Segment(x - 36, ground - h * 0.45f, x - 36, ground - h * 0.75f, 9), Solid(green));
      Fill(Segment(x + 13, ground - h * 0.3f, x + 30, ground - h * 0.3f, 8), Solid(green));
      Fill(Segment(x + 30, ground - h * 0.3f, x + 30, ground - h * 0.55f, 8), Solid(green));
      Fill(Segment(x - 3, ground, x - 3, ground - h, 3), Solid(Rgb(96, 150, 80)));
    } else if (world == 1) { // snowy pine
      Fill(Box(x - 7, ground - 40, x + 7, ground + 20), Solid(Rgb(90, 60, 40)));
      for (int k = 0; k < 4; ++k) {
        // Four tiers, each h/5 higher and 14 px narrower per side than the one below, each with a
        // smaller white cap.
        const float y0 = ground - 30 - k * h / 5, w = 70 - k * 14.0f;
        Fill(Polygon({x - w, y0, x + w, y0, x, y0 - h / 3}), Solid(Rgb(30, 80, 60)));
        Fill(Polygon({x - w * 0.6f, y0 - h / 12, x + w * 0.5f, y0 - h / 11, x, y0 - h / 3}), Solid(Rgb(240, 246, 255)));
      }
    } else { // street lamp with a glow
      Fill(Box(x - 4, ground - h, x + 4, ground + 30), Solid(Rgb(50, 54, 64, 0.95f)));
      Fill(Segment(x, ground - h, x + 34, ground - h - 8, 3), Solid(Rgb(50, 54, 64, 0.95f)));
      Glow(x + 36, ground - h, 60, Rgb(255, 220, 150, 0.35f));
      Fill(Ellipse(x + 36, ground - h - 2, 11, 5), Solid(Rgb(255, 240, 190)));
    }
  }
  return c;
}

} // namespace

void WriteBackgroundTiles(const std::string& dir, int world) {
  const std::vector<Layer> layers = Layers(world);
  const float half = BackgroundTileHeight / 2.0f;
  for (int t = 0; t < 3; ++t) {
    Canvas c(TileWidth, BackgroundTileHeight);
    for (int py = 0; py < c.height; ++py)
      for (int px = 0; px < c.width; ++px)
        c.At(px, py) = BackgroundPixel(world, layers, TileColumnU(t, px), py + 0.5f - half);
    WriteJpeg(dir + "/" + Worlds[world].tileDir + "tausta" + std::to_string(t + 1) + ".jpg", c, 85);
  }
}

void WriteForegroundTiles(const std::string& dir, int world) {
  // The mask flag is passed to WritePng for worlds whose tileFlags is 1.
  const bool masked = Worlds[world].tileFlags == 1;
  for (int t = 0; t < 3; ++t)
    WritePng(dir + "/" + Worlds[world].tileDir + "etu" + std::to_string(t + 1) + ".png",
             ForegroundTile(world, t), Alpha::Keep, masked);
}

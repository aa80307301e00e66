// Per-pixel collision tests. Each picture is laid out exactly as the
// software renderer would draw it (raster.h), and the test looks for one
// screen pixel that both cover with a texel of alpha 128 or more.
#include "platform/collision.h"
#include "platform/raster.h"
#include <algorithm>
#include <cmath>

namespace {

struct Laid {
  const ImageData* image = nullptr;
  FixedMap map;
};

bool Lay(TImage handle, int x, int y, int frame, double degrees, double sx, double sy, Laid& out) {
  out.image = GetImageData(handle);
  if (!out.image || frame != 0) return false;
  return PrepareFixedMap(PlacePicture(*out.image, x, y, TurnOf(degrees), sx, sy), out.map);
}

bool SolidAt(const ImageData& image, std::int64_t u, std::int64_t v) {
  return (NearestTexel(image, u, v) >> 24) >= 128;
}

bool RowsOverlap(const Laid& a, const Laid& b, int y, int x0, int x1) {
  RowSpan sa, sb;
  if (!CoveredSpan(a.map, y, x0, x1, sa) || !CoveredSpan(b.map, y, x0, x1, sb)) return false;
  const int from = std::max(sa.x0, sb.x0), to = std::min(sa.x1, sb.x1);
  for (int x = from; x < to; ++x) {
    const std::int64_t ka = x - sa.x0, kb = x - sb.x0;
    if (SolidAt(*a.image, sa.u + ka * sa.du, sa.v + ka * sa.dv) &&
        SolidAt(*b.image, sb.u + kb * sb.du, sb.v + kb * sb.dv))
      return true;
  }
  return false;
}

int Overlap(const Laid& a, const Laid& b) {
  const int x0 = int(std::floor(std::max(a.map.minX, b.map.minX))) - 1;
  const int x1 = int(std::floor(std::min(a.map.maxX, b.map.maxX))) + 2;
  if (x0 >= x1) return 0;
  int ay0, ay1, by0, by1;
  CoveredRows(a.map, -(1 << 30), 1 << 30, ay0, ay1);
  CoveredRows(b.map, -(1 << 30), 1 << 30, by0, by1);
  for (int y = std::max(ay0, by0); y < std::min(ay1, by1); ++y)
    if (RowsOverlap(a, b, y, x0, x1)) return 1;
  return 0;
}

} // namespace

int TestPixelCollision(TImage a, int ax, int ay, int aframe, TImage b, int bx, int by, int bframe) {
  double degrees, sx, sy;
  CurrentDrawTransform(degrees, sx, sy);
  return TestPixelCollisionTransformed(a, ax, ay, aframe, degrees, sx, sy, b, bx, by, bframe, degrees, sx, sy);
}

int TestPixelCollisionTransformed(TImage a, int ax, int ay, int aframe, double arot, double asx, double asy,
                                  TImage b, int bx, int by, int bframe, double brot, double bsx,
                                  double bsy) {
  Laid la, lb;
  if (!Lay(a, ax, ay, aframe, arot, asx, asy, la) || !Lay(b, bx, by, bframe, brot, bsx, bsy, lb)) return 0;
  return Overlap(la, lb);
}

// The tests place their pictures afresh each time and keep nothing between
// calls, so there is nothing left in the layers to empty.
void ClearCollisionLayers(int) {}

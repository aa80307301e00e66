// Which screen pixels a placed picture or box covers, and which of its
// texels each covered pixel takes.
//
// The renderers and the collision tests share this code, so a collision
// reports exactly the pixels that the software renderer draws. Picture
// coordinates run in fixed point with 32 fraction bits along each row, so a
// row's covered span is found by exact integer arithmetic.
#pragma once
#include "platform/renderer.h"
#include <cstdint>
#include <vector>

constexpr int FixBits = 32;
constexpr std::int64_t FixOne = std::int64_t(1) << FixBits;

// The inverse map in fixed point, ready for row-by-row stepping.
struct FixedMap {
  double ux, uy, u0, vx, vy, v0; // the map in doubles (per row starts)
  std::int64_t du, dv;           // per-pixel steps along a row
  std::int64_t uLimit, vLimit;   // width and height in fixed point
  double minY, maxY;             // screen rows that may be covered
  double minX, maxX;
  std::int64_t loX, hiX;         // columns that may be covered
  // The u range of the last row worked out; rows of a picture that is not
  // turned all share it.
  mutable std::int64_t cachedURow = 0, cachedLo = 0, cachedHi = -1, cachedClip0 = 0, cachedClip1 = 0;
  mutable bool cached = false;
};

// A run of covered pixels on one row: x0 <= x < x1, with the picture
// coordinates of pixel x0 and the step per pixel.
struct RowSpan {
  int x0 = 0, x1 = 0;
  std::int64_t u = 0, v = 0, du = 0, dv = 0;
};

// The cosine and sine of a turn, worked out once for the many drawing calls
// that share it.
struct Turn {
  double c = 1, s = 0;
};
Turn TurnOf(double degrees);

// A picture with its anchor at (x, y), turned and scaled by (sx, sy) about
// the anchor.
Placement PlacePicture(const ImageData& image, double x, double y, const Turn& turn, double sx, double sy);

// False when the placement covers nothing (zero or absurd scale).
bool PrepareFixedMap(const Placement& where, FixedMap& map);
// The covered span of row y clipped to [clipX0, clipX1); false when empty.
bool CoveredSpan(const FixedMap& map, int y, int clipX0, int clipX1, RowSpan& span);
// A placement that is not turned: every covered row spans the same columns
// with the same u, and only v changes from row to row. Boxes drawn without
// a rotation take a faster road (UprightBox), with the same pixels.
bool IsUpright(const FixedMap& map);
// False when no column in [clipX0, clipX1) can be covered (a tile scrolled
// off the screen), so its rows need not be looked at one by one.
bool MayCoverColumns(const FixedMap& map, int clipX0, int clipX1);
// Rows [y0, y1) that may be covered, clipped to [clipY0, clipY1).
void CoveredRows(const FixedMap& map, int clipY0, int clipY1, int& y0, int& y1);

// Inside the ellipse that fills the unit box, at unit-box coordinates (u, v).
inline bool InsideUnitEllipse(std::int64_t u, std::int64_t v) {
  const std::int64_t du = (u >> 8) - (std::int64_t(1) << 23);
  const std::int64_t dv = (v >> 8) - (std::int64_t(1) << 23);
  return du * du + dv * dv < (std::int64_t(1) << 46);
}

// The texel a covered pixel takes when unfiltered.
inline std::uint32_t NearestTexel(const ImageData& image, std::int64_t u, std::int64_t v) {
  return image.pixels[static_cast<size_t>(v >> FixBits) * image.width + static_cast<size_t>(u >> FixBits)];
}

// The pixels of a line from (x0, y0) to (x1, y1), one per step along its
// longer axis (Bresenham), the end pixel only when asked for.
template <typename PlotFn>
void WalkLine(int x0, int y0, int x1, int y1, bool includeEnd, PlotFn plot) {
  const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    const bool atEnd = x0 == x1 && y0 == y1;
    if (atEnd && !includeEnd) return;
    plot(x0, y0);
    if (atEnd) return;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

// Narrows a covered span of the unit box to the ellipse inside it. An
// ellipse covers one run of each row; the run's ends are found from the
// row's quadratic and then settled with InsideUnitEllipse itself.
struct EllipseRows {
  double du = 0, dv = 0, a = 0, halfInverseA = 0; // per-box constants of the row quadratic
  // The last run found on a row that is not turned. Another such row of the
  // same box spanning the same pixels has a run that contains it or lies
  // within it (its centre distance is no larger or no smaller), so settling
  // from it gives the exact run without the quadratic.
  mutable bool haveLast = false;
  mutable int lastX0 = 0, lastX1 = 0;
  mutable std::int64_t lastU = 0, lastFirst = 0, lastEnd = 0;
};
EllipseRows PrepareEllipseRows(const FixedMap& map);
bool NarrowToEllipse(RowSpan& span, const EllipseRows& rows);

// The covered pixels of each row of an upright box, x0 <= x < x1.
struct BoxRow {
  int y, x0, x1;
};

// The rows of an upright box, or of the ellipse filling it, with exactly the
// pixels CoveredSpan and InsideUnitEllipse give. For the ellipse, each
// column's share of the distance from the centre is worked out once; a row's
// run is then the columns whose share is under what the row's v leaves, its
// ends walked from the previous row's.
class UprightBox {
 public:
  const std::vector<BoxRow>& Rows(const FixedMap& map, bool ellipse, int clipX0, int clipX1, int clipY0, int clipY1);

 private:
  void AddRow(int y, int x0, int x1);
  void PrepareEllipse(const RowSpan& columns);
  bool EllipseRun(std::int64_t v);
  std::vector<BoxRow> rows_;
  std::vector<std::int64_t> squared_;
  int nearest_ = 0, first_ = 0, last_ = 0;
};

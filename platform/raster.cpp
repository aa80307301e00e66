#include "platform/raster.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include "platform/runtime.h"

namespace {

// Past these the arithmetic could overflow; such placements are treated as
// covering nothing (a picture shrunk below 1/4096 or placed absurdly far).
// Rows and columns beyond +-2^16 are never looked at, so a row whose picture
// coordinate at x = 0 lies beyond 2^30 cannot reach the picture.
constexpr double MaxStep = 4096.0;
constexpr double MaxCoordinate = 16777216.0;
constexpr int MaxPixel = 65536;
constexpr double MaxRowStart = 1073741824.0;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// Narrows [lo, hi] to the x where 0 <= start + x * step < limit.
void NarrowAxis(std::int64_t start, std::int64_t step, std::int64_t limit, std::int64_t& lo,
                std::int64_t& hi) {
  if (step == 0) {
    if (start < 0 || start >= limit) hi = lo - 1;
    return;
  }
  if (step > 0) {
    lo = std::max(lo, -FloorDiv(start, step));              // ceil(-start / step)
    hi = std::min(hi, FloorDiv(limit - 1 - start, step));
  } else {
    const std::int64_t s = -step;
    hi = std::min(hi, FloorDiv(start, s));
    lo = std::max(lo, FloorDiv(start - limit, s) + 1);
  }
}

// Rounding and flooring without calls into the maths library: these run
// for every row drawn. Callers keep values far inside the int64 range.
std::int64_t RoundToInt64(double v) {
  return v >= 0 ? std::int64_t(v + 0.5) : -std::int64_t(0.5 - v);
}

std::int64_t FloorToInt64(double v) {
  const std::int64_t i = std::int64_t(v);
  return i - (double(i) > v ? 1 : 0);
}

std::int64_t ToFixed(double value) { return RoundToInt64(value * double(FixOne)); }

} // namespace

Turn TurnOf(double degrees) { return Turn{CosDegrees(degrees), SinDegrees(degrees)}; }

Placement PlacePicture(const ImageData& image, double x, double y, const Turn& turn, double sx, double sy) {
  const double c = turn.c, s = turn.s;
  Placement p;
  p.axisUX = c * sx;
  p.axisUY = s * sx;
  p.axisVX = -s * sy;
  p.axisVY = c * sy;
  p.originX = x - (p.axisUX * image.anchorX + p.axisVX * image.anchorY);
  p.originY = y - (p.axisUY * image.anchorX + p.axisVY * image.anchorY);
  p.width = image.width;
  p.height = image.height;
  return p;
}

InverseMap InvertPlacement(const Placement& p) {
  InverseMap m;
  const double det = p.axisUX * p.axisVY - p.axisVX * p.axisUY;
  if (!(std::fabs(det) > 1e-12) || p.width <= 0 || p.height <= 0) return m; // width 0: nothing
  m.ux = p.axisVY / det;
  m.uy = -p.axisVX / det;
  m.vx = -p.axisUY / det;
  m.vy = p.axisUX / det;
  m.u0 = -(m.ux * p.originX + m.uy * p.originY);
  m.v0 = -(m.vx * p.originX + m.vy * p.originY);
  m.width = p.width;
  m.height = p.height;
  return m;
}

bool PrepareFixedMap(const Placement& where, FixedMap& map) {
  const InverseMap m = InvertPlacement(where);
  if (m.width <= 0) return false;
  for (double c : {m.ux, m.uy, m.vx, m.vy})
    if (!(std::fabs(c) <= MaxStep)) return false;
  if (!(std::fabs(where.originX) <= MaxCoordinate && std::fabs(where.originY) <= MaxCoordinate))
    return false;
  map.cached = false;
  map.ux = m.ux; map.uy = m.uy; map.u0 = m.u0;
  map.vx = m.vx; map.vy = m.vy; map.v0 = m.v0;
  map.du = ToFixed(m.ux);
  map.dv = ToFixed(m.vx);
  map.uLimit = std::int64_t(m.width) << FixBits;
  map.vLimit = std::int64_t(m.height) << FixBits;
  const double xs[4] = {0, double(where.width), 0, double(where.width)};
  const double ys[4] = {0, 0, double(where.height), double(where.height)};
  map.minX = map.minY = 1e300;
  map.maxX = map.maxY = -1e300;
  for (int i = 0; i < 4; ++i) {
    const double sx = where.originX + where.axisUX * xs[i] + where.axisVX * ys[i];
    const double sy = where.originY + where.axisUY * xs[i] + where.axisVY * ys[i];
    map.minX = std::min(map.minX, sx); map.maxX = std::max(map.maxX, sx);
    map.minY = std::min(map.minY, sy); map.maxY = std::max(map.maxY, sy);
  }
  const double limit = 2.0 * MaxPixel;
  map.loX = FloorToInt64(std::clamp(map.minX, -limit, limit)) - 1;
  map.hiX = FloorToInt64(std::clamp(map.maxX, -limit, limit)) + 1;
  return true;
}

bool MayCoverColumns(const FixedMap& map, int clipX0, int clipX1) {
  return map.hiX >= clipX0 && map.loX < clipX1;
}

void CoveredRows(const FixedMap& map, int clipY0, int clipY1, int& y0, int& y1) {
  y0 = std::max({clipY0, -MaxPixel, int(std::max(map.minY, -2.0 * MaxPixel)) - 2});
  y1 = std::min({clipY1, MaxPixel, int(std::min(map.maxY, 2.0 * MaxPixel)) + 2});
}

namespace {

// Picture coordinates at the centre of the first pixel of row y.
double RowStartU(const FixedMap& map, int y) { return map.ux * 0.5 + map.uy * (y + 0.5) + map.u0; }
double RowStartV(const FixedMap& map, int y) { return map.vx * 0.5 + map.vy * (y + 0.5) + map.v0; }

void ClipColumns(const FixedMap& map, int clipX0, int clipX1, std::int64_t& lo, std::int64_t& hi) {
  lo = std::max<std::int64_t>({clipX0, -MaxPixel, map.loX});
  hi = std::min<std::int64_t>({clipX1 - 1, MaxPixel, map.hiX});
}

void SetSpan(const FixedMap& map, std::int64_t lo, std::int64_t hi, std::int64_t uRow, std::int64_t vRow,
             RowSpan& span) {
  // Both ends in one store: the ellipse narrowing reads them as one load
  // right after, and a load spanning two separate stores waits for both to
  // reach the cache.
  const int ends[2] = {int(lo), int(hi) + 1};
  static_assert(offsetof(RowSpan, x1) == offsetof(RowSpan, x0) + sizeof(int), "x0 and x1 side by side");
  std::memcpy(&span.x0, ends, sizeof ends);
  span.u = uRow + lo * map.du;
  span.v = vRow + lo * map.dv;
  span.du = map.du;
  span.dv = map.dv;
}

} // namespace

bool CoveredSpan(const FixedMap& map, int y, int clipX0, int clipX1, RowSpan& span) {
  const double uStart = RowStartU(map, y);
  const double vStart = RowStartV(map, y);
  if (!(std::fabs(uStart) < MaxRowStart && std::fabs(vStart) < MaxRowStart)) return false;
  const std::int64_t uRow = ToFixed(uStart);
  const std::int64_t vRow = ToFixed(vStart);
  std::int64_t lo, hi;
  ClipColumns(map, clipX0, clipX1, lo, hi);
  if (map.cached && map.cachedURow == uRow && map.cachedClip0 == lo && map.cachedClip1 == hi) {
    lo = map.cachedLo;
    hi = map.cachedHi;
  } else {
    map.cachedURow = uRow;
    map.cachedClip0 = lo;
    map.cachedClip1 = hi;
    NarrowAxis(uRow, map.du, map.uLimit, lo, hi);
    map.cachedLo = lo;
    map.cachedHi = hi;
    map.cached = true;
  }
  NarrowAxis(vRow, map.dv, map.vLimit, lo, hi);
  if (lo > hi) return false;
  SetSpan(map, lo, hi, uRow, vRow, span);
  return true;
}

bool IsUpright(const FixedMap& map) { return map.uy == 0 && map.vx == 0; }

namespace {

// The columns of every covered row of an upright placement, and their u.
bool UprightColumns(const FixedMap& map, int clipX0, int clipX1, RowSpan& span) {
  const double uStart = RowStartU(map, 0); // the same on every row
  if (!(std::fabs(uStart) < MaxRowStart)) return false;
  const std::int64_t uRow = ToFixed(uStart);
  std::int64_t lo, hi;
  ClipColumns(map, clipX0, clipX1, lo, hi);
  NarrowAxis(uRow, map.du, map.uLimit, lo, hi);
  if (lo > hi) return false;
  SetSpan(map, lo, hi, uRow, 0, span);
  return true;
}

// v of row y, and whether that row is covered at all.
inline bool UprightRowV(const FixedMap& map, int y, std::int64_t& v) {
  const double vStart = RowStartV(map, y);
  if (!(std::fabs(vStart) < MaxRowStart)) return false;
  v = ToFixed(vStart);
  return v >= 0 && v < map.vLimit;
}

// InsideUnitEllipse split by axis: the squared distance from the centre,
// in the units it compares.
inline std::int64_t SquaredFromCentre(std::int64_t t) {
  const std::int64_t d = (t >> 8) - (std::int64_t(1) << 23);
  return d * d;
}

} // namespace

const std::vector<BoxRow>& UprightBox::Rows(const FixedMap& map, bool ellipse, int clipX0, int clipX1, int clipY0,
                                            int clipY1) {
  rows_.clear();
  RowSpan columns;
  if (!UprightColumns(map, clipX0, clipX1, columns)) return rows_;
  if (ellipse) PrepareEllipse(columns);
  int y0, y1;
  CoveredRows(map, clipY0, clipY1, y0, y1);
  for (int y = y0; y < y1; ++y) {
    std::int64_t v;
    if (!UprightRowV(map, y, v)) continue;
    if (!ellipse) {
      AddRow(y, columns.x0, columns.x1);
    } else if (EllipseRun(v)) {
      AddRow(y, columns.x0 + first_, columns.x0 + last_ + 1);
    }
  }
  return rows_;
}

// Field by field: a row built whole on the stack and copied in is read back
// with a load wider than the stores that made it, which stalls.
void UprightBox::AddRow(int y, int x0, int x1) {
  BoxRow& row = rows_.emplace_back();
  row.y = y;
  row.x0 = x0;
  row.x1 = x1;
}

void UprightBox::PrepareEllipse(const RowSpan& columns) {
  const int n = columns.x1 - columns.x0;
  squared_.resize(size_t(n));
  nearest_ = 0;
  for (int k = 0; k < n; ++k) {
    squared_[size_t(k)] = SquaredFromCentre(columns.u + k * columns.du);
    if (squared_[size_t(k)] < squared_[size_t(nearest_)]) nearest_ = k;
  }
  first_ = last_ = nearest_;
}

bool UprightBox::EllipseRun(std::int64_t v) {
  // Inside while the column's share stays under what the row leaves.
  const std::int64_t room = (std::int64_t(1) << 46) - SquaredFromCentre(v);
  const std::int64_t* sq = squared_.data();
  const int n = int(squared_.size());
  if (n == 0 || sq[nearest_] >= room) return false;
  // The distances fall to the nearest column and rise after it, so the run
  // holds it; its ends move little from one row to the next.
  int f = std::min(first_, nearest_), l = std::max(last_, nearest_);
  while (f > 0 && sq[f - 1] < room) --f;
  while (sq[f] >= room) ++f;
  while (l + 1 < n && sq[l + 1] < room) ++l;
  while (sq[l] >= room) --l;
  first_ = f;
  last_ = l;
  return true;
}

namespace {

bool InsideAt(const RowSpan& s, std::int64_t k) { return InsideUnitEllipse(s.u + k * s.du, s.v + k * s.dv); }

} // namespace

EllipseRows PrepareEllipseRows(const FixedMap& map) {
  const double scale = 1.0 / double(FixOne);
  EllipseRows e;
  e.du = double(map.du) * scale;
  e.dv = double(map.dv) * scale;
  const double a = e.du * e.du + e.dv * e.dv;
  e.a = a;
  e.halfInverseA = a > 0 ? 0.5 / a : 0;
  return e;
}

bool NarrowToEllipse(RowSpan& s, const EllipseRows& e) {
  const std::int64_t n = s.x1 - s.x0;
  if (n <= 0) return false;
  // Centre-relative coordinates along the row: p(k) = p0 + k * dp, in box
  // units; inside while (u0 + k du)^2 + (v0 + k dv)^2 < 1/4.
  const double scale = 1.0 / double(FixOne);
  const double u0 = double(s.u) * scale - 0.5, v0 = double(s.v) * scale - 0.5;
  const double b = 2 * (u0 * e.du + v0 * e.dv), c = u0 * u0 + v0 * v0 - 0.25;
  const double top = double(n - 1);
  std::int64_t first = 0, last = n - 1;
  const bool reuse = s.dv == 0 && e.haveLast && e.lastX0 == s.x0 && e.lastX1 == s.x1 && e.lastU == s.u;
  if (reuse) {
    first = e.lastFirst;
    last = e.lastEnd;
  } else if (e.a > 0) {
    const double disc = b * b - 4 * e.a * c;
    const double middle = -b * e.halfInverseA;
    if (disc < 0) {
      first = last = RoundToInt64(std::clamp(middle, 0.0, top));
    } else {
      const double half = std::sqrt(disc) * e.halfInverseA;
      first = -FloorToInt64(-std::clamp(middle - half, 0.0, top));
      last = FloorToInt64(std::clamp(middle + half, 0.0, top));
      if (last < first) last = first;
    }
  }
  // Settle the ends exactly: widen while inside, narrow while outside.
  while (first > 0 && InsideAt(s, first - 1)) --first;
  while (first <= last && !InsideAt(s, first)) ++first;
  while (last + 1 < n && InsideAt(s, last + 1)) ++last;
  while (last >= first && !InsideAt(s, last)) --last;
  if (first > last) return false;
  if (s.dv == 0) {
    e.haveLast = true;
    e.lastX0 = s.x0;
    e.lastX1 = s.x1;
    e.lastU = s.u;
    e.lastFirst = first;
    e.lastEnd = last;
  }
  s.u += first * s.du;
  s.v += first * s.dv;
  s.x1 = int(s.x0 + last + 1);
  s.x0 = int(s.x0 + first);
  return true;
}

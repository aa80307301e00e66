// The faster roads through the software renderer cover exactly the pixels
// of the general ones: boxes and ellipses drawn without rotation against the
// per-pixel tests, and lines, blended as they are walked, against the pixels
// the line walk visits.
#include "platform/display.h"
#include "platform/raster.h"
#include "tests/support/replay.h"
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int W = 1024, H = 768;

Placement UprightPlacement(double x, double y, double w, double h) {
  Placement p;
  p.originX = x;
  p.originY = y;
  p.axisUX = w;
  p.axisVY = h;
  p.axisUY = p.axisVX = 0;
  p.width = p.height = 1;
  return p;
}

// Row by row (y, first, end): the pixels the upright road fills.
std::vector<int> UprightRows(const FixedMap& map, bool ellipse) {
  UprightBox box;
  std::vector<int> out;
  for (const BoxRow& r : box.Rows(map, ellipse, 0, W, 0, H)) out.insert(out.end(), {r.y, r.x0, r.x1});
  return out;
}

// The same from the general road: CoveredSpan, and InsideUnitEllipse at
// every pixel of it.
std::vector<int> PerPixelRows(const FixedMap& map, bool ellipse) {
  std::vector<int> out;
  int y0, y1;
  CoveredRows(map, 0, H, y0, y1);
  RowSpan s;
  for (int y = y0; y < y1; ++y) {
    if (!CoveredSpan(map, y, 0, W, s)) continue;
    int first = -1, last = -1;
    for (int k = 0; k < s.x1 - s.x0; ++k)
      if (!ellipse || InsideUnitEllipse(s.u + k * s.du, s.v + k * s.dv)) {
        if (first < 0) first = s.x0 + k;
        EXPECT_TRUE(last < 0 || last == s.x0 + k - 1) << "an ellipse row is one run";
        last = s.x0 + k;
      }
    if (first >= 0) out.insert(out.end(), {y, first, last + 1});
  }
  return out;
}

TEST(UprightBox, CoversExactlyThePixelsOfTheGeneralRoad) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-60, 1080), size(-90, 90), tiny(-3, 3);
  for (int i = 0; i < 400; ++i) {
    const double w = i % 5 == 0 ? tiny(rng) : size(rng), h = i % 7 == 0 ? tiny(rng) : size(rng);
    FixedMap map;
    if (!PrepareFixedMap(UprightPlacement(pos(rng), pos(rng) * 0.75, w, h), map)) continue;
    ASSERT_TRUE(IsUpright(map));
    for (bool ellipse : {true, false})
      ASSERT_EQ(UprightRows(map, ellipse), PerPixelRows(map, ellipse)) << "box " << i << " w " << w << " h " << h;
  }
}

// Boxes on the pixel grid put pixel centres exactly on the ellipse's edge.
TEST(UprightBox, EllipsesAgreeOnBoxesAlignedWithThePixelGrid) {
  for (double origin : {0.0, -0.5, 0.25})
    for (int w = 1; w <= 40; ++w)
      for (int h : {w, w + 1, 2 * w, -w}) {
        FixedMap map;
        ASSERT_TRUE(PrepareFixedMap(UprightPlacement(100 + origin, 100 + origin, w, h), map));
        ASSERT_EQ(UprightRows(map, true), PerPixelRows(map, true)) << "origin " << origin << " " << w << "x" << h;
      }
}

class LineWalk : public testing::TestWithParam<std::pair<std::pair<int, int>, std::pair<int, int>>> {};

// A translucent line: every pixel the walk visits is blended once (a pixel
// blended twice would come out brighter), and nothing else is touched.
TEST_P(LineWalk, BlendEachWalkedPixelOnce) {
  const auto [from, to] = GetParam();
  ASSERT_TRUE(OpenHeadlessTestDisplay());
  SetDrawBlend(BlendTranslucent);
  SetDrawAlpha(0.5);
  RenderPoint(W - 1, H - 1); // one pixel blended once, for comparison (no line here reaches it)
  RenderLine(from.first, from.second, to.first, to.second, 1);
  std::set<std::pair<int, int>> walked;
  WalkLine(from.first, from.second, to.first, to.second, true, [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < W && y < H) walked.insert({x, y});
  });
  std::vector<std::uint32_t> px(size_t(W) * H);
  ASSERT_TRUE(ReadDrawBuffer(px.data(), W, H));
  const std::uint32_t once = px.back() & 0xFFFFFF;
  ASSERT_NE(once, 0u);
  px.back() = 0;
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t c = px[size_t(y) * W + x] & 0xFFFFFF;
      if (!c) continue;
      lit.insert({x, y});
      ASSERT_EQ(c, once) << "pixel " << x << "," << y;
    }
  EXPECT_EQ(lit, walked);
  CloseDisplay();
}

INSTANTIATE_TEST_SUITE_P(Directions, LineWalk,
                         testing::Values(std::make_pair(std::make_pair(10, 10), std::make_pair(300, 40)),   // shallow, right
                                         std::make_pair(std::make_pair(300, 40), std::make_pair(10, 10)),   // shallow, left
                                         std::make_pair(std::make_pair(500, 700), std::make_pair(20, 690)), // shallow, left, up
                                         std::make_pair(std::make_pair(40, 10), std::make_pair(60, 400)),   // steep, down
                                         std::make_pair(std::make_pair(60, 400), std::make_pair(40, 10)),   // steep, up
                                         std::make_pair(std::make_pair(5, 5), std::make_pair(205, 205)),    // diagonal
                                         std::make_pair(std::make_pair(-50, 300), std::make_pair(1100, 200)), // clipped both ends
                                         std::make_pair(std::make_pair(900, -30), std::make_pair(1000, 800)), // clipped, steep
                                         std::make_pair(std::make_pair(7, 9), std::make_pair(7, 9))));       // one pixel

} // namespace

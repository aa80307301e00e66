// Text far longer than the screen: only the glyphs that can reach the screen
// are drawn, and the screen shows exactly what drawing every glyph shows,
// under any placement, rotation and scale.
#include "platform/display.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/raster.h"
#include "platform/runtime.h"

#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int W = 1024, H = 768;

std::vector<std::uint32_t> Back() {
  std::vector<std::uint32_t> px(W * H);
  EXPECT_TRUE(ReadDrawBuffer(px.data(), W, H));
  return px;
}

// Two million characters of every byte that draws, as a 50 MB name would hold.
const std::string& LongText() {
  static const std::string text = [] {
    std::string s(std::size_t(1) << 21, ' ');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(33 + (i * 7) % 223);
    return s;
  }();
  return text;
}

struct Placing {
  const char* what;
  double x, y, degrees, sx, sy;
};

// The reference: each glyph near the screen drawn on its own at the place the
// whole text puts it (origin + advance x index, worked out the same way), so a
// glyph that the long text leaves out shows as a difference.
void DrawNearGlyphsOneByOne(const std::string& text, const Placing& p) {
  const Turn turn = TurnOf(p.degrees);
  const double ux = turn.c * p.sx, uy = turn.s * p.sx;
  const double margin = 2.0 * FontCellHeight * std::max(std::fabs(p.sx), std::fabs(p.sy)) + 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const double gx = p.x + ux * double(FontAdvance) * double(i);
    const double gy = p.y + uy * double(FontAdvance) * double(i);
    if (gx < -margin || gx > W + margin || gy < -margin || gy > H + margin) continue;
    RenderText(text.substr(i, 1), gx, gy);
  }
}

class LongTextDrawing : public testing::TestWithParam<Placing> {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenHeadlessTestDisplay()); }
  void TearDown() override { CloseDisplay(); }
};

TEST_P(LongTextDrawing, DrawsWhatEveryGlyphDrawnOnItsOwnDraws) {
  const Placing& p = GetParam();
  SetDrawRotation(p.degrees);
  SetDrawScale(p.sx, p.sy);
  SetDrawBlend(BlendAdditive); // overlapping glyphs add up, so a glyph drawn twice shows too
  SetDrawColor(60, 90, 120);
  RenderText(LongText(), p.x, p.y);
  const std::vector<std::uint32_t> whole = Back();
  ClearDrawBuffer();
  DrawNearGlyphsOneByOne(LongText(), p);
  const std::vector<std::uint32_t> reference = Back();
  const auto lit = std::count_if(reference.begin(), reference.end(),
                                 [](std::uint32_t c) { return (c & 0xFFFFFF) != 0; });
  EXPECT_GT(lit, 0) << "the placement must show some of the text";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(whole[size_t(y) * W + x], reference[size_t(y) * W + x]) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Placings, LongTextDrawing,
    testing::Values(Placing{"a title row", 595, 350, 0, 1, 1},
                    Placing{"starting far left of the screen", -8000.5, 300.25, 0, 1, 1},
                    Placing{"running left", 1000, 400, 180, 1, 1},
                    Placing{"running down from far above", 512, -5000, 90, 1, 1},
                    Placing{"turned and doubled, the name entry's scale", 100, 700, -30, 2, 2},
                    Placing{"crossing a corner from outside", 3000, -2000, 135, 0.7, 1.3},
                    Placing{"mirrored", 600, 200, 0, -1, 1},
                    Placing{"squeezed glyphs", 3, 5, 0, 0.01, 1},
                    Placing{"huge glyphs", -40000, -100, 0, 60, 60},
                    Placing{"just beside the right edge, one glyph in", 1017, 10, 0, 1, 1}),
    [](const testing::TestParamInfo<Placing>& info) { return "Case" + std::to_string(info.index); });

} // namespace

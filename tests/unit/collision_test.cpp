// Per-pixel collisions: the pixels a test finds covered are exactly the
// pixels the software renderer draws for that picture, turned and scaled.
#include "platform/collision.h"
#include "platform/display.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/replay.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int W = 1024, H = 768;

// A small lopsided mask; 'X' opaque, 'h' alpha 128 (counts), 'l' alpha 127
// (does not), '.' clear.
const char* const MaskRows[] = {
    "XX...",
    "Xh.l.",
    ".XXXX",
    "...lX",
};

TImage MakeMask() {
  std::vector<std::uint32_t> px;
  for (const char* row : MaskRows)
    for (const char* c = row; *c; ++c)
      px.push_back(*c == 'X' ? 0xFFFFFFFFu : *c == 'h' ? 0x80FFFFFFu : *c == 'l' ? 0x7FFFFFFFu : 0u);
  return ImageFromPixels(5, 4, px.data(), 0);
}

TImage MakeSolid(int w, int h) {
  std::vector<std::uint32_t> px(size_t(w) * h, 0xFFFFFFFFu);
  return ImageFromPixels(w, h, px.data(), 0);
}

class CollisionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHeadlessTestDisplay());
    SetAutoCenterImages(0);
    probe = MakeSolid(1, 1); // anchor at its corner: covers exactly pixel (x, y)
    SetAutoCenterImages(1);
    mask = MakeMask();
  }
  void TearDown() override { CloseDisplay(); }
  TImage probe = NullObject, mask = NullObject;
};

struct Transform {
  double degrees, sx, sy;
};

class MatchesRenderer : public CollisionTest, public testing::WithParamInterface<Transform> {};

TEST_P(MatchesRenderer, EveryProbedPixelAgreesWithTheDrawing) {
  const Transform t = GetParam();
  const int cx = 40, cy = 30;
  SetDrawBlend(BlendAlphaTest); // draws exactly the pixels of alpha >= 128
  SetDrawRotation(t.degrees);
  SetDrawScale(t.sx, t.sy);
  RenderImage(mask, cx, cy, 0);
  SetDrawRotation(0);
  SetDrawScale(1, 1);
  std::vector<std::uint32_t> px(W * H);
  ASSERT_TRUE(ReadDrawBuffer(px.data(), W, H));
  int drawn = 0;
  for (int y = cy - 16; y < cy + 16; ++y)
    for (int x = cx - 16; x < cx + 16; ++x) {
      const bool isDrawn = (px[size_t(y) * W + x] & 0xFFFFFF) != 0;
      drawn += isDrawn;
      ASSERT_EQ(TestPixelCollisionTransformed(mask, cx, cy, 0, t.degrees, t.sx, t.sy, probe, x, y, 0, 0, 1, 1),
                isDrawn ? 1 : 0)
          << "pixel " << x << "," << y;
    }
  EXPECT_GT(drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Transforms, MatchesRenderer,
                         testing::Values(Transform{0, 1, 1}, Transform{90, 1, 1}, Transform{45, 1, 1},
                                         Transform{0, 0.5, 0.5}, Transform{0, 2, 2}, Transform{180, 1, 1},
                                         Transform{30, -1, 2}, Transform{-60, 1.5, 0.75}));

TEST_F(CollisionTest, OnlyPixelsOfAlphaOneHalfOrMoreCollide) {
  // Mask pixel (3, 1) has alpha 127; (1, 1) has 128. The mask's anchor is its
  // centre (2.5, 2), so placed at (10, 10) its pixel (i, j) covers (7 + i, 8 + j).
  EXPECT_EQ(TestPixelCollision(mask, 10, 10, 0, probe, 8, 9, 0), 1);
  EXPECT_EQ(TestPixelCollision(mask, 10, 10, 0, probe, 10, 9, 0), 0);
  EXPECT_EQ(TestPixelCollision(mask, 10, 10, 0, probe, 9, 8, 0), 0); // clear pixel
  EXPECT_EQ(TestPixelCollision(probe, 11, 11, 0, mask, 10, 10, 0), 1);
}

TEST_F(CollisionTest, TouchingIsNotOverlapping) {
  const TImage a = MakeSolid(4, 4), b = MakeSolid(4, 4);
  EXPECT_EQ(TestPixelCollision(a, 10, 10, 0, b, 14, 10, 0), 0);
  EXPECT_EQ(TestPixelCollision(a, 10, 10, 0, b, 13, 13, 0), 1);
  EXPECT_EQ(TestPixelCollision(a, 10, 10, 0, b, 10, 5000, 0), 0);
  // Turned by 45 degrees the square's corner reaches further than its side.
  const TImage big = MakeSolid(6, 6); // pixels 7 to 12 when centred on 10
  EXPECT_EQ(TestPixelCollisionTransformed(big, 10, 10, 0, 0, 1, 1, b, 15, 10, 0, 0, 1, 1), 0);
  EXPECT_EQ(TestPixelCollisionTransformed(big, 10, 10, 0, 45, 1, 1, b, 15, 10, 0, 0, 1, 1), 1);
  // ...and its side falls short of a corner it covered unturned.
  EXPECT_EQ(TestPixelCollisionTransformed(big, 10, 10, 0, 0, 1, 1, b, 14, 14, 0, 0, 1, 1), 1);
  EXPECT_EQ(TestPixelCollisionTransformed(big, 10, 10, 0, 45, 1, 1, b, 14, 14, 0, 0, 1, 1), 0);
}

TEST_F(CollisionTest, PlainTestUsesTheDrawingTransformAndLeavesIt) {
  const TImage bar = MakeSolid(8, 2);
  const TImage dot = MakeSolid(2, 2);
  EXPECT_EQ(TestPixelCollision(bar, 20, 20, 0, dot, 20, 25, 0), 0);
  SetDrawRotation(90);
  EXPECT_EQ(TestPixelCollision(bar, 20, 20, 0, dot, 20, 23, 0), 1);
  SetDrawRotation(0);
  SetDrawScale(3, 3);
  EXPECT_EQ(TestPixelCollision(bar, 20, 20, 0, dot, 31, 20, 0), 1);
  EXPECT_EQ(TestPixelCollisionTransformed(bar, 20, 20, 0, 0, 1, 1, dot, 31, 20, 0, 0, 1, 1), 0);
  // The transformed test did not change the drawing scale.
  EXPECT_EQ(TestPixelCollision(bar, 20, 20, 0, dot, 31, 20, 0), 1);
}

TEST_F(CollisionTest, MissingPicturesAndFramesNeverCollide) {
  EXPECT_EQ(TestPixelCollision(NullObject, 0, 0, 0, mask, 0, 0, 0), 0);
  EXPECT_EQ(TestPixelCollision(mask, 0, 0, 0, 9999, 0, 0, 0), 0);
  EXPECT_EQ(TestPixelCollision(mask, 0, 0, 1, mask, 0, 0, 0), 0);
  EXPECT_EQ(TestPixelCollisionTransformed(mask, 0, 0, 0, 0, 0, 0, mask, 0, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(TestPixelCollision(mask, 0, 0, 0, mask, 0, 0, 0), 1);
  ClearCollisionLayers(0);
  EXPECT_EQ(TestPixelCollision(mask, 0, 0, 0, mask, 0, 0, 0), 1);
}

} // namespace

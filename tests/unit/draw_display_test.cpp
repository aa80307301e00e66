// The display's contract: what OpenDisplay resets, the pacing of
// FlipBuffers(-1), the geometry of rectangles, ellipses, lines, points,
// pictures and text, clamping and blending, and safety with bad input.
#include "platform/display.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Size of the display every fixture opens. Back, At and Covered index the read-back buffer as W by
// H, with a row stride of W.
constexpr int W = 1024, H = 768;

class DisplayTest : public testing::Test {
 protected:
  // The backend is chosen before ModuleInit, and the renderer before OpenDisplay. A failed ASSERT
  // here ends the test before its body runs.
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    SelectRenderer(GetDirect3D7Renderer(), 2);
    ASSERT_NE(OpenDisplay(W, H, 32, 60, 0), NullObject);
  }
  void TearDown() override { CloseDisplay(); }

  // Reads the whole back buffer on each call, so At and Covered see everything drawn since the
  // last read. A failed read is reported but still returns the zero-filled vector.
  static std::vector<std::uint32_t> Back() {
    std::vector<std::uint32_t> px(W * H);
    EXPECT_TRUE(ReadDrawBuffer(px.data(), W, H));
    return px;
  }
  // The mask drops the top byte, so checks compare RGB only: 0xFF00FF00 reads as 0x00FF00.
  static std::uint32_t At(int x, int y) { return Back()[size_t(y) * W + x] & 0xFFFFFF; }

  // The set of pixels in a window that are not black, as a string map.
  static std::string Covered(int x0, int y0, int w, int h) {
    // Indices are not clamped, so the window must lie inside the W by H frame.
    const auto px = Back();
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) s += (px[size_t(y) * W + x] & 0xFFFFFF) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

  // Builds a w by h picture of one ARGB colour. flags goes straight to ImageFromPixels, for
  // example ImageFlagMasked.
  static TImage Solid(int w, int h, std::uint32_t argb, int flags = 0) {
    std::vector<std::uint32_t> px(size_t(w) * h, argb);
    return ImageFromPixels(w, h, px.data(), flags);
  }
};

// Every drawing setting is moved off its default, something is drawn and flipped, and Enter is
// left pressed. Then the display is opened again on top of the open one, with no CloseDisplay in
// between.
TEST_F(DisplayTest, OpenDisplayResetsDrawingStateKeysAndBuffers) {
  SetDrawColor(10, 20, 30);
  SetDrawAlpha(0.3);
  SetDrawBlend(BlendAdditive);
  SetDrawRotation(45);
  SetDrawScale(3, 3);
  SetAutoCenterImages(1);
  RenderRect(0, 0, 50, 50);
  FlipBuffers(-1);
  InputKeyEvent(KeyEnter, true, false);

  ASSERT_NE(OpenDisplay(W, H, 32, 60, 0), NullObject);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  EXPECT_EQ(At(10, 10), 0u) << "back buffer cleared";
  std::vector<std::uint32_t> shown(W * H);
  ASSERT_TRUE(ReadShownFrame(shown.data(), W, H));
  EXPECT_EQ(shown[10 * W + 10] & 0xFFFFFF, 0u) << "front buffer cleared";
  // White, alpha 1, no rotation, scale 1 and alpha-test blending.
  RenderRect(100, 100, 2, 2);
  EXPECT_EQ(Covered(99, 99, 4, 4), "....\n.##.\n.##.\n....\n");
  EXPECT_EQ(At(100, 100), 0xFFFFFFu);
  SetDrawAlpha(0.4); // below one half: skipped by the alpha test
  SetDrawColor(255, 0, 0);
  RenderRect(100, 100, 2, 2);
  EXPECT_EQ(At(100, 100), 0xFFFFFFu);
  // Centring is off again: a picture's anchor is its top-left corner.
  SetDrawAlpha(1);
  SetDrawColor(255, 255, 255);
  RenderImage(Solid(2, 2, 0xFF00FF00u), 200, 200, 0);
  // Had centring stayed on, the 2x2 picture would be centred on (200, 200) and cover (199, 199). A
  // black pixel there shows it is anchored by its top-left corner.
  EXPECT_EQ(At(200, 200), 0x00FF00u);
  EXPECT_EQ(At(199, 199), 0u);
}

// A sixtieth of a second is 16.67 ms, so on the headless clock each paced step takes 16 or 17 ms
// and 60 flips add up to exactly 1000. Each step is measured from the return of the flip before
// it.
TEST_F(DisplayTest, PacedFlipsKeepSixtyStepsASecond) {
  const std::uint32_t start = HeadlessClockNow();
  const int shownBefore = HeadlessFramesShown();
  std::vector<std::uint32_t> steps;
  std::uint32_t last = start;
  for (int i = 0; i < 60; ++i) {
    FlipBuffers(-1);
    steps.push_back(HeadlessClockNow() - last);
    last = HeadlessClockNow();
  }
  EXPECT_EQ(last - start, 1000u);
  EXPECT_EQ(HeadlessFramesShown() - shownBefore, 60);
  for (std::uint32_t s : steps) EXPECT_TRUE(s == 16 || s == 17) << s;
}

// Where the display cannot be opened the game goes on as if it had been:
// its flips must still take their sixtieth of a second, not spin a core.
TEST_F(DisplayTest, FlipsArePacedEvenWithoutADisplay) {
  // An 8000x8000 display fails to open. The window allowed here (990 to 1010 ms) is looser than
  // the exact 1000 checked with a display.
  ASSERT_EQ(OpenDisplay(8000, 8000, 32, 60, 0), NullObject);
  const std::uint32_t start = HeadlessClockNow();
  for (int i = 0; i < 60; ++i) FlipBuffers(-1);
  EXPECT_GE(HeadlessClockNow() - start, 990u);
  EXPECT_LE(HeadlessClockNow() - start, 1010u);
}

// A 100 ms stall carries the clock past the next step, so the next flip returns at once. The flip
// after that comes 16 or 17 ms later, which shows the schedule restarts from the late flip rather
// than catching up on missed steps.
TEST_F(DisplayTest, ALateFlipShowsAtOnceAndRestartsTheSchedule) {
  FlipBuffers(-1);
  HeadlessSetClock(HeadlessClockNow() + 100); // a slow frame
  const std::uint32_t late = HeadlessClockNow();
  FlipBuffers(-1);
  EXPECT_EQ(HeadlessClockNow(), late) << "no sleep when the step has passed";
  FlipBuffers(-1);
  const std::uint32_t next = HeadlessClockNow() - late;
  EXPECT_TRUE(next == 16 || next == 17) << next;
}

// After a flip the shown frame holds the box and the back buffer still holds it. ClearDrawBuffer
// then empties only the back buffer.
TEST_F(DisplayTest, FlipShowsTheBackBufferAndKeepsIt) {
  SetDrawColor(0, 0, 255);
  RenderRect(5, 5, 3, 3);
  FlipBuffers(-1);
  EXPECT_EQ(At(6, 6), 0x0000FFu) << "the back buffer is not cleared by a flip";
  ASSERT_EQ(HeadlessShownFrame().size(), size_t(W * H));
  EXPECT_EQ(HeadlessShownFrame()[6 * W + 6] & 0xFFFFFF, 0x0000FFu);
  ClearDrawBuffer();
  EXPECT_EQ(At(6, 6), 0u);
  EXPECT_EQ(HeadlessShownFrame()[6 * W + 6] & 0xFFFFFF, 0x0000FFu);
}

// Position and size of the shape, the scale given to SetDrawScale, whether it is an ellipse, and
// the expected Covered string of 6 rows by 8 columns.
struct BoxCase {
  const char* what;
  double x, y, w, h, sx, sy;
  bool ellipse;
  const char* covered; // window (0, 0) to (8, 6)
};

class BoxGeometry : public DisplayTest, public testing::WithParamInterface<BoxCase> {};

// Each case draws one shape in the fixture's default white, and its coverage is compared against
// the expected map.
TEST_P(BoxGeometry, CoversThePixelsWhoseCentresLieInTheBox) {
  const BoxCase& c = GetParam();
  SetDrawScale(c.sx, c.sy);
  if (c.ellipse) RenderEllipse(c.x, c.y, c.w, c.h);
  else RenderRect(c.x, c.y, c.w, c.h);
  EXPECT_EQ(Covered(0, 0, 8, 6), c.covered) << c.what;
}

// Worked cases. Width -3 from x 6 spans 3 to 6, giving columns 3, 4 and 5. Scale 2 by 3 on a 2x1
// box at (1, 1) spans x 1 to 5 and y 1 to 4. The fractional box spans x 0.6 to 2.6, which holds
// the centres 1.5 and 2.5, and y 0.4 to 1.4, which holds only 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxGeometry,
    testing::Values(
        BoxCase{"plain", 1, 1, 3, 2, 1, 1, false, "........\n.###....\n.###....\n........\n........\n........\n"},
        BoxCase{"negative width and height mirror up and left", 6, 4, -3, -2, 1, 1, false,
                "........\n........\n...###..\n...###..\n........\n........\n"},
        BoxCase{"negative scale mirrors the same way", 6, 4, 3, 2, -1, -1, false,
                "........\n........\n...###..\n...###..\n........\n........\n"},
        BoxCase{"scale grows from the corner", 1, 1, 2, 1, 2, 3, false,
                "........\n.####...\n.####...\n.####...\n........\n........\n"},
        BoxCase{"fractional edges by pixel centres", 0.6, 0.4, 2, 1, 1, 1, false,
                ".##.....\n........\n........\n........\n........\n........\n"},
        BoxCase{"ellipse inside its box", 0, 0, 6, 6, 1, 1, true,
                ".####...\n######..\n######..\n######..\n######..\n.####...\n"},
        BoxCase{"ellipse with negative scale", 6, 6, 6, 6, -1, -1, true,
                ".####...\n######..\n######..\n######..\n######..\n.####...\n"},
        BoxCase{"zero size draws nothing", 2, 2, 0, 3, 1, 1, false,
                "........\n........\n........\n........\n........\n........\n"}));

// The last argument says whether the end point is drawn. From (1, 1) to (5, 3) the walk ends at
// (4, 3) then (5, 3), and only the flag decides (5, 3). The backward walk is checked only for its
// two ends.
TEST_F(DisplayTest, LinesIncludeTheirEndPointOnlyWhenAsked) {
  RenderLine(1, 1, 5, 3, 1);
  EXPECT_EQ(Covered(0, 0, 7, 5), ".......\n.#.....\n..##...\n....##.\n.......\n");
  ClearDrawBuffer();
  RenderLine(1, 1, 5, 3, 0);
  EXPECT_EQ(Covered(0, 0, 7, 5), ".......\n.#.....\n..##...\n....#..\n.......\n");
  ClearDrawBuffer();
  RenderLine(5, 3, 1, 1, 1); // the same pixels walked backwards
  EXPECT_EQ(Covered(0, 0, 7, 5).find('#') != std::string::npos, true);
  EXPECT_NE(At(1, 1), 0u);
  EXPECT_NE(At(5, 3), 0u);
  ClearDrawBuffer();
  RenderLine(2.7, 2.2, 2.9, 2.5, 1); // one pixel, the one holding the point
  RenderPoint(4.5, 0.99);
  // Points and degenerate lines land in the pixel holding them: (4.5, 0.99) lands in (4, 0), and
  // (2.7, 2.2) in (2, 2).
  EXPECT_EQ(Covered(0, 0, 6, 4), "....#.\n......\n..#...\n......\n");
}

// Red 300 clamps to 255, green -20 to 0 and alpha 2.8 to 1, so a translucent draw gives exactly
// 0xFF0080. Alpha -3 acts as 0 and leaves that pixel unchanged.
TEST_F(DisplayTest, ColourAndAlphaAreClamped) {
  SetDrawBlend(BlendTranslucent);
  SetDrawColor(300, -20, 128);
  SetDrawAlpha(2.8);
  RenderRect(0, 0, 1, 1);
  EXPECT_EQ(At(0, 0), 0xFF0080u);
  SetDrawAlpha(-3);
  SetDrawColor(255, 255, 255);
  RenderRect(0, 0, 1, 1);
  EXPECT_EQ(At(0, 0), 0xFF0080u);
}

struct BlendCase {
  int mode;
  double alpha;
  int expected; // the blue channel over a background of 100, drawing 200
};

class Blending : public DisplayTest, public testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, MixesSourceAndDestination) {
  const BlendCase& c = GetParam();
  SetDrawBlend(BlendSolid);
  SetDrawColor(0, 0, 100);
  RenderRect(0, 0, 1, 1);
  SetDrawBlend(c.mode);
  SetDrawAlpha(c.alpha);
  SetDrawColor(0, 0, 200);
  RenderRect(0, 0, 1, 1);
  // A tolerance of 1 absorbs rounding in the mix.
  EXPECT_NEAR(int(At(0, 0) & 255), c.expected, 1) << "mode " << c.mode << " alpha " << c.alpha;
}

// Worked values over 100, drawing 200. Translucent at 0.5 gives 100 + 0.5 × 100 = 150. Additive at
// 0.5 adds 100 for 200, and at 1.0 gives 300, clamped to 255. The alpha test skips at 0.49 and
// draws fully at 0.51. Solid ignores alpha 0.1.
INSTANTIATE_TEST_SUITE_P(Modes, Blending,
                         testing::Values(BlendCase{BlendSolid, 0.1, 200}, BlendCase{BlendAlphaTest, 0.49, 100},
                                         BlendCase{BlendAlphaTest, 0.51, 200},
                                         BlendCase{BlendTranslucent, 0.5, 150},
                                         BlendCase{BlendTranslucent, 0.0, 100},
                                         BlendCase{BlendMultiply, 0.5, 150}, BlendCase{BlendAdditive, 0.5, 200},
                                         BlendCase{BlendAdditive, 1.0, 255}));

// A 4x2 picture centred on (10, 10) covers x 8 to 11 and y 9 to 10. Turned 90 degrees, it covers x
// 9 to 10 and y 8 to 11. At scale -2 by 0.5 it becomes 8 wide and 1 tall, covering x 6 to 13.
TEST_F(DisplayTest, PicturesAreTurnedAndScaledAboutTheirCentre) {
  SetAutoCenterImages(1);
  const TImage pic = Solid(4, 2, 0xFFFFFFFFu);
  RenderImage(pic, 10, 10, 0);
  EXPECT_EQ(Covered(6, 6, 8, 8), "........\n........\n........\n..####..\n..####..\n........\n........\n........\n");
  ClearDrawBuffer();
  SetDrawRotation(90);
  RenderImage(pic, 10, 10, 0);
  EXPECT_EQ(Covered(6, 6, 8, 8), "........\n........\n...##...\n...##...\n...##...\n...##...\n........\n........\n");
  ClearDrawBuffer();
  SetDrawRotation(0);
  SetDrawScale(-2, 0.5);
  RenderImage(pic, 10, 10, 0);
  // Each Covered row of this 12-wide window is 13 characters with its newline, so the substring
  // picks rows 3 and 4, which are y 9 and 10.
  EXPECT_EQ(Covered(4, 6, 12, 8).substr(13 * 3, 13 * 2), "..########..\n............\n");
}

// A picture's clear ends of rows are passed over without being read; that
// must change no pixel in any blend mode, at any scale or position, also
// for a picture with clear texels of every colour and a row clear to the end.
TEST_F(DisplayTest, ClearEndsOfRowsChangeNothingWhenSkipped) {
  // In row y, the visible texels run from x = y+3 up to w-2y-2, so row 0 runs 3..35 and row 8 runs
  // 11..19. Row 4 is clear throughout. Clear texels keep nonzero RGB, so any that are read would
  // show.
  constexpr int w = 37, h = 9;
  std::vector<std::uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool visible = y != 4 && x >= y + 3 && x < w - 2 * y - 1;
      const std::uint32_t colour = 0x00103050u + std::uint32_t(x * 7 + y * 31) * 0x010101u;
      // Visible alpha is 40 + 20 × (x % 11), which stays between 40 and 240, so every visible
      // texel is partly see-through.
      px[size_t(y) * w + x] = (visible ? std::uint32_t(40 + 20 * (x % 11)) << 24 : 0) | (colour & 0xFFFFFF);
    }
  SetAutoCenterImages(1);
  const TImage pic = ImageFromPixels(w, h, px.data(), 0);
  ASSERT_FALSE(GetImageData(pic)->visibleFrom.empty());
  const TImage plain = ImageFromPixels(w, h, px.data(), 0);
  // The const_cast empties the second picture's visibleFrom and visibleTo ranges, so it has none
  // to skip by. Drawn the same way, both pictures must give identical buffers.
  const_cast<ImageData*>(GetImageData(plain))->visibleFrom.clear();
  const_cast<ImageData*>(GetImageData(plain))->visibleTo.clear();

  const auto draw = [&](TImage image) {
    ClearDrawBuffer();
    SetDrawBlend(BlendSolid);
    SetDrawScale(1, 1);
    SetDrawColor(90, 140, 200);
    RenderRect(0, 0, 200, 60); // something to blend onto
    SetDrawColor(255, 200, 120);
    // The draws cover fractional positions, a scale just over 1, widening, shrinking with doubled
    // height, mirroring, and solid drawing, each over the coloured ground.
    const struct {
      int blend;
      double sx, sy, x;
    } draws[] = {{BlendTranslucent, 1, 1, 31}, {BlendTranslucent, 1, 1, 5.5}, {BlendTranslucent, 1.003, 1.003, 60},
                 {BlendAdditive, 2.5, 1, 100},   {BlendAlphaTest, 0.7, 2, 150},
                 {BlendTranslucent, -1, 1, 180}, {BlendSolid, 1, 1, 20}};
    for (const auto& d : draws) {
      SetDrawBlend(d.blend);
      SetDrawScale(d.sx, d.sy);
      RenderImage(image, d.x, 30, 0);
    }
    return Back();
  };
  EXPECT_EQ(draw(pic), draw(plain));
}

// Pictures and boxes scrolled almost off either side keep their last column
// on the screen; one more pixel and nothing is drawn.
TEST_F(DisplayTest, ShapesAtTheScreenSidesKeepTheirLastColumn) {
  // Without centring, a 4-wide picture at -3 covers only column 0, and one at W-1 covers only W-1.
  // At -4 and at W it covers nothing. The ellipse from -3.4 spans to 0.6, past column 0's centre
  // of 0.5.
  const TImage pic = Solid(4, 2, 0xFFFFFFFFu);
  SetDrawRotation(30); // a turned box goes the general way
  RenderRect(-1.5, 300, 3, 3);
  SetDrawRotation(0);
  RenderImage(pic, -3, 0, 0);
  RenderImage(pic, W - 1, 10, 0);
  RenderImage(pic, -4, 20, 0);
  RenderImage(pic, W, 30, 0);
  RenderEllipse(-3.4, 40, 4, 4);
  RenderEllipse(-3.5, 50, 4, 4); // its last column's centres lie on its edge: not covered
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(W - 1, 10), 0xFFFFFFu);
  EXPECT_EQ(At(W - 2, 10), 0u);
  EXPECT_EQ(At(0, 20), 0u);
  EXPECT_EQ(At(W - 1, 30), 0u);
  EXPECT_EQ(At(0, 42), 0xFFFFFFu);
  EXPECT_EQ(At(0, 52), 0u);
  EXPECT_NE(At(0, 301), 0u);
}

// Only RGB exactly 0 is masked, even with full alpha; 0xFF010000 differs by one step of red and is
// kept.
TEST_F(DisplayTest, MaskedPicturesLoseTheirBlackPixels) {
  const std::uint32_t px[2] = {0xFF000000u, 0xFF010000u};
  const TImage pic = ImageFromPixels(2, 1, px, ImageFlagMasked);
  SetDrawBlend(BlendSolid); // even solid drawing leaves masked pixels see-through
  SetDrawColor(255, 255, 255);
  RenderRect(0, 0, 4, 1);
  SetDrawBlend(BlendTranslucent);
  RenderImage(pic, 0, 0, 0);
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(1, 0), 0x010000u);
}

// Each character takes a FontAdvance-wide cell starting at the given corner. At scale 2, every
// glyph pixel becomes a 2x2 block, so the check samples GlyphPixel at x/2 and y/2.
TEST_F(DisplayTest, TextStartsAtItsTopLeftCornerAndScalesFromIt) {
  RenderText("AB", 3, 2);
  auto px = Back();
  for (int y = 0; y < FontCellHeight; ++y)
    for (int x = 0; x < 2 * FontAdvance; ++x) {
      const unsigned char c = x < FontAdvance ? 'A' : 'B';
      ASSERT_EQ((px[size_t(2 + y) * W + 3 + x] & 0xFFFFFF) != 0, GlyphPixel(c, x % FontAdvance, y)) << x << "," << y;
    }
  ClearDrawBuffer();
  SetDrawScale(2, 2);
  RenderText("A", 3, 2);
  px = Back();
  for (int y = 0; y < 2 * FontCellHeight; ++y)
    for (int x = 0; x < 2 * FontAdvance; ++x)
      ASSERT_EQ((px[size_t(2 + y) * W + 3 + x] & 0xFFFFFF) != 0, GlyphPixel('A', x / 2, y / 2)) << x << "," << y;
}

// 12345 is used as a handle that names no image, and frame 1 is asked of a one-frame picture. Most
// draws target the area near (5, 5), which is why the top-left 20x20 window is checked empty.
TEST_F(DisplayTest, BadInputDrawsNothingAndNeverHangs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TImage pic = Solid(8, 8, 0xFFFFFFFFu);
  RenderImage(NullObject, 5, 5, 0);
  RenderImage(12345, 5, 5, 0);
  RenderImage(pic, 5, 5, 1); // no such frame
  RenderImage(pic, 1e12, -1e12, 0);
  SetDrawScale(1e-9, 1e-9);
  RenderImage(pic, 5, 5, 0);
  RenderRect(0, 0, 100, 100);
  SetDrawScale(1, 1);
  SetDrawRotation(nan);
  RenderImage(pic, 5, 5, 0);
  RenderEllipse(0, 0, 10, 10);
  SetDrawRotation(0);
  RenderRect(nan, 0, 10, 10);
  RenderLine(nan, 0, 1, 1, 1);
  RenderLine(inf, 0, 1, 1, 1);
  RenderPoint(-inf, 3);
  RenderText(std::string("\0\x01\x7F", 3), 1e15, 0);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(Covered(0, int(i), 20, 1), std::string(20, '.') + "\n");
  // A line running far off screen is still drawn where it crosses it.
  RenderLine(-1e9, 100, 1e9, 100, 1);
  // The middle of the screen lies on the line, even though both ends are a billion pixels off.
  EXPECT_NE(At(512, 100), 0u);
}

// A key released after CloseDisplay, and another pressed while closed, are both uncounted. After
// reopening, a release followed by a press counts exactly one press.
TEST_F(DisplayTest, CloseDisplayDropsKeysAndStopsCountingThem) {
  InputKeyEvent(KeyEnter, true, false);
  CloseDisplay();
  InputKeyEvent(KeyEnter, false, false);
  InputKeyEvent(KeyEscape, true, false);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  EXPECT_EQ(CountKeyPresses(KeyEscape), 0);
  ASSERT_NE(OpenDisplay(W, H, 32, 60, 0), NullObject);
  InputKeyEvent(KeyEscape, false, false);
  InputKeyEvent(KeyEscape, true, false);
  EXPECT_EQ(CountKeyPresses(KeyEscape), 1);
}

// Each renderer getter returns the same handle every time. Choosing OpenGL on the headless backend
// still opens the display, and the draw lands in the buffer that ReadDrawBuffer returns.
TEST(DisplayRenderers, EachIsOneObjectAndOpenGLFallsBackWhereItCannotBeHad) {
  UseHeadlessBackend();
  ModuleInit();
  EXPECT_NE(GetDirect3D7Renderer(), NullObject);
  EXPECT_EQ(GetDirect3D7Renderer(), GetDirect3D7Renderer());
  EXPECT_EQ(GetOpenGLRenderer(), GetOpenGLRenderer());
  EXPECT_NE(GetOpenGLRenderer(), GetDirect3D7Renderer());
  SelectRenderer(GetOpenGLRenderer(), 2);
  ASSERT_NE(OpenDisplay(W, H, 32, 60, 0), NullObject);
  EXPECT_FALSE(DisplayUsesOpenGL()); // the headless backend has no OpenGL
  RenderRect(0, 0, 2, 2);
  std::vector<std::uint32_t> px(W * H);
  ASSERT_TRUE(ReadDrawBuffer(px.data(), W, H));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
  CloseDisplay();
}

// With no display open, drawing, clearing, flipping and closing all return, and ReadDrawBuffer
// reports false.
TEST(DisplayClosed, CallsWithoutADisplayAreHarmless) {
  UseHeadlessBackend();
  ModuleInit();
  RenderRect(0, 0, 10, 10);
  RenderText("x", 0, 0);
  ClearDrawBuffer();
  FlipBuffers(-1);
  CloseDisplay();
  std::vector<std::uint32_t> px(W * H);
  EXPECT_FALSE(ReadDrawBuffer(px.data(), W, H));
}

} // namespace

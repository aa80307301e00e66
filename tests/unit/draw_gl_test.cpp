// The OpenGL renderer against the software renderer on the golden scenes
// and on a few scenes of its own, through SDL's offscreen video driver
// (Mesa, no X server). Filtering and rounding may differ a little; on
// failure both pictures and a difference picture are kept in the build
// folder. Also what a flip does to the back buffer and the shown frame.
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/draw_scenes.h"
#include "tests/support/gl_driver_allocations.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Scenes print as their names in test output.
void PrintTo(const DrawScene& scene, std::ostream* os) { *os << scene.name; }

namespace {

Frame DrawWith(TRenderer renderer, const DrawScene& scene) {
  ModuleInit();
  SelectRenderer(renderer, 2);
  if (OpenDisplay(1024, 768, 32, 60, 0) == NullObject) return {};
  if (renderer == GetOpenGLRenderer() && !DisplayUsesOpenGL()) {
    CloseDisplay();
    return {};
  }
  MakeSceneImages();
  scene.draw();
  Frame f = Crop(ReadBackFrame(), scene.x, scene.y, scene.width, scene.height);
  CloseDisplay();
  return f;
}

// Draws the scene with both renderers and allows `allowed` pixels of the
// scene's part of the frame to differ beyond rounding.
void ExpectLikeTheSoftwareRenderer(const DrawScene& scene, int allowed) {
  UseHeadlessBackend();
  const Frame software = DrawWith(GetDirect3D7Renderer(), scene);
  ASSERT_FALSE(software.pixels.empty());

  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Frame gl;
  {
    GlDriverAllocations quiet;
    UseSdlBackend();
    gl = DrawWith(GetOpenGLRenderer(), scene);
    UseHeadlessBackend();
  }
  if (gl.pixels.empty()) GTEST_SKIP() << "no OpenGL here";

  const FrameDifference d = CompareFrames(software, gl, 6);
  if (d.differing > allowed || d.differing < 0) {
    const std::string dir = std::string(CF_BINARY_DIR) + "/draw_failures";
    std::filesystem::create_directories(dir);
    KeepFailureImages(dir + "/gl_" + scene.name, software, gl);
  }
  EXPECT_LE(d.differing, allowed) << scene.name << " (largest channel difference " << d.largest << ")";
  EXPECT_GE(d.differing, 0);
}

class GlScene : public testing::TestWithParam<DrawScene> {};

// A channel may be off by a few steps of rounding anywhere; a few pixels on
// edges that run exactly through pixel centres may differ outright.
TEST_P(GlScene, MatchesTheSoftwareRenderer) {
  const DrawScene& scene = GetParam();
  ExpectLikeTheSoftwareRenderer(scene, scene.width * scene.height / 50);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlScene, testing::ValuesIn(DrawScenes()),
                         [](const testing::TestParamInfo<DrawScene>& info) { return std::string(info.param.name); });

//---- ellipses ---------------------------------------------------------------

// Upright ellipses go out as point sprites, the others (turned, centre off
// the frame, too big for a sprite) as quads; both must give the software
// renderer's pixels but for the odd one whose centre lies on the edge.
struct EllipseCase {
  double x, y, w, h;
};

void EllipsesOver(const std::vector<EllipseCase>& cases) {
  SetDrawBlend(BlendSolid);
  SetDrawColor(60, 90, 120);
  RenderRect(0, 0, 400, 320);
  SetDrawBlend(BlendTranslucent);
  SetDrawAlpha(0.75);
  int hue = 0;
  for (const EllipseCase& c : cases) {
    hue = (hue + 70) % 256;
    SetDrawColor(255, hue, 255 - hue);
    RenderEllipse(c.x, c.y, c.w, c.h);
  }
  SetDrawAlpha(1);
  SetDrawColor(255, 255, 255);
}

void UprightEllipses() {
  EllipsesOver({{2, 2, 1, 1}, {6, 2, 2, 3}, {12, 2, 5, 5}, {20.5, 2.25, 7.5, 4.25}, {32, 2, 16, 9},
                {52.3, 1.7, 33, 33}, {90, 4, 1, 20}, {96, 4, 40, 1}, {180, 40, -24, -16}, {2, 60, 253, 40},
                {2, 104, 300, 200}, {-30, 200, 40, 20}, {-5, 300, 20, 14}, {150, -4, 30, 12},
                {330, 290, 100, 60}});
}

void TurnedAndScaledEllipses() {
  SetDrawRotation(30);
  EllipsesOver({{20, 20, 30, 12}, {80, 40, 9, 9}});
  SetDrawRotation(0);
  SetDrawScale(2, 0.5);
  EllipsesOver({{20, 80, 30, 12}, {60, 90, 7, 7}});
  SetDrawScale(1, 1);
}

const DrawScene EllipseScenes[] = {
    {"upright_ellipses", UprightEllipses, 0, 0, 400, 320},
    {"turned_and_scaled_ellipses", TurnedAndScaledEllipses, 0, 0, 400, 320},
};

class GlEllipses : public testing::TestWithParam<DrawScene> {};

TEST_P(GlEllipses, MatchTheSoftwareRenderer) {
  ExpectLikeTheSoftwareRenderer(GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlEllipses, testing::ValuesIn(EllipseScenes),
                         [](const testing::TestParamInfo<DrawScene>& info) { return std::string(info.param.name); });

//---- the frame's edges -------------------------------------------------------

// Pictures and boxes ending exactly on an edge of the frame cover no pixel
// (GL is not even sent them); one pixel further in, they cover one column
// or row. Tried at all four edges.
void AtTheEdges() {
  std::vector<std::uint32_t> px(size_t(8) * 6);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | std::uint32_t(i * 0x050A0F + 0x202020);
  SetAutoCenterImages(0); // placed by the top-left corner, like the boxes
  const TImage pic = ImageFromPixels(8, 6, px.data(), 0);
  SetDrawBlend(BlendTranslucent);
  for (const double in : {0.0, 1.0}) {
    const double near = 20 + in * 40, far = 900 - in * 40; // along the edge
    RenderImage(pic, -8 + in, near, 0);          // left
    RenderImage(pic, 1024 - in, far - 200, 0);   // right
    RenderImage(pic, near, -6 + in, 0);          // top
    RenderImage(pic, far, 768 - in, 0);          // bottom
    RenderRect(-5 + in, near + 10, 5, 5);
    RenderRect(1024 - in, far - 190, 5, 5);
    RenderRect(near + 20, -5 + in, 5, 5);
    RenderRect(far + 20, 768 - in, 5, 5);
  }
}

class GlEdges : public testing::TestWithParam<DrawScene> {};

TEST_P(GlEdges, MatchTheSoftwareRenderer) {
  ExpectLikeTheSoftwareRenderer(GetParam(), 0);
}

const DrawScene EdgeScenes[] = {
    {"top_left", AtTheEdges, 0, 0, 200, 120},
    {"bottom_right", AtTheEdges, 824, 648, 200, 120},
};

INSTANTIATE_TEST_SUITE_P(Corners, GlEdges, testing::ValuesIn(EdgeScenes),
                         [](const testing::TestParamInfo<DrawScene>& info) { return std::string(info.param.name); });

//---- pictures with empty space -------------------------------------------------

// Tiles that are mostly see-through (terrain, foreground) are drawn band by
// band around their empty texels. A hill with an empty gap of rows, holes
// and a lone spike, drawn upright at fractional places and scales, mirrored
// both ways, translucent, tinted and additive, over a coloured ground.
void PicturesWithEmptySpace() {
  constexpr int W = 150, H = 190;
  std::vector<std::uint32_t> px(size_t(W) * H, 0xFF000000u); // black: the mask colour
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool hill = y > 120 - 50 * std::sin(x * 0.05) && !(y > 140 && y < 150 && x % 40 < 12);
      const bool cloud = y >= 10 && y < 40 && x >= 60 && x < 110;
      const bool spike = x == 20 && y >= 45 && y < 47;
      if (hill || cloud || spike) px[size_t(y) * W + x] = 0xFF000000u | std::uint32_t(x * 0x0103 + y * 0x010500 + 0x202020);
    }
  SetAutoCenterImages(0);
  const TImage pic = ImageFromPixels(W, H, px.data(), ImageFlagMasked);
  SetDrawBlend(BlendSolid);
  SetDrawColor(40, 70, 110);
  RenderRect(0, 0, 640, 420);
  SetDrawColor(255, 255, 255);
  SetDrawBlend(BlendTranslucent);
  RenderImage(pic, 3, 2, 0);
  SetDrawScale(0.5, 2);
  RenderImage(pic, 160.4, 5.7, 0);
  SetDrawScale(-1, 1);
  RenderImage(pic, 470.25, 3, 0);
  SetDrawScale(0.7, -1.3);
  SetDrawColor(255, 180, 90);
  SetDrawAlpha(0.6);
  RenderImage(pic, 480.25, 410.75, 0);
  SetDrawScale(1, 1);
  SetDrawBlend(BlendAdditive);
  SetDrawAlpha(0.8);
  RenderImage(pic, 10.25, 220.75, 0);
  SetDrawBlend(BlendAlphaTest);
  SetDrawAlpha(1);
  RenderImage(pic, 170, 215, 0);
  SetDrawColor(255, 255, 255);
  SetDrawBlend(BlendTranslucent);
}

TEST(GlPictures, WithEmptySpaceMatchTheSoftwareRenderer) {
  ExpectLikeTheSoftwareRenderer({"pictures_with_empty_space", PicturesWithEmptySpace, 0, 0, 640, 420}, 0);
}

//---- the frame's storage --------------------------------------------------------

// Both targets the frames are drawn into are asked for as GL_RGBA8. Left to
// choose (unsized GL_RGBA), Mesa stored them in BGRA order, which llvmpipe
// draws through another path: turned pictures changed by a step of colour,
// and by whole pixels on their edges, with the same 8 bits a channel. So the
// format asked for is checked, not only the channels' sizes.
TEST(GlTargets, AreSizedEightBitsAChannel) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GlDriverAllocations quiet;
  UseSdlBackend();
  ModuleInit();
  SelectRenderer(GetOpenGLRenderer(), 2);
  if (OpenDisplay(1024, 768, 32, 60, 0) == NullObject || !DisplayUsesOpenGL()) {
    CloseDisplay();
    UseHeadlessBackend();
    GTEST_SKIP() << "no OpenGL here";
  }
  auto attachmentParameter = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
      SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameteriv"));
  ASSERT_NE(attachmentParameter, nullptr);
  std::set<GLint> seen;
  std::vector<std::uint32_t> frame(1024 * 768);
  // Each flip makes the other target the one drawn into.
  for (int k = 0; k < 2; ++k) {
    RenderRect(10, 10, 4, 4);
    ASSERT_TRUE(ReadDrawBuffer(frame.data(), 1024, 768)); // what was drawn has reached the target
    GLint texture = 0, type = 0;
    attachmentParameter(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    attachmentParameter(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    ASSERT_EQ(type, GL_TEXTURE);
    seen.insert(texture);
    GLint bound = 0, format = 0, sizes[4] = {};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    const GLenum channels[4] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE};
    for (int c = 0; c < 4; ++c) glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channels[c], &sizes[c]);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    EXPECT_EQ(format, GL_RGBA8) << "target " << k << " has the format 0x" << std::hex << format;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(sizes[c], 8) << "target " << k << ", channel " << c;
    FlipBuffers(0);
  }
  EXPECT_EQ(seen.size(), 2u) << "both targets were looked at";
  CloseDisplay();
  UseHeadlessBackend();
}

//---- flips --------------------------------------------------------------------

// A script of drawing steps: 'r', 'g' and 'b' draw a small box of that
// colour in a place of its own, 'c' clears the back buffer and 'f' flips.
// After every step the back buffer and the shown frame must hold the boxes
// a plain model says they hold: a flip shows the back buffer and keeps it.
class GlFlips : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    UseSdlBackend();
    ModuleInit();
    SelectRenderer(GetOpenGLRenderer(), 2);
    if (OpenDisplay(1024, 768, 32, 60, 0) == NullObject || !DisplayUsesOpenGL()) GTEST_SKIP() << "no OpenGL here";
  }
  void TearDown() override {
    CloseDisplay();
    UseHeadlessBackend();
  }

  static constexpr int BoxSize = 4;
  static int BoxX(char colour) { return 10 + 20 * int(std::string("rgb").find(colour)); }
  static std::uint32_t Rgb(char colour) { return colour == 'r' ? 0xFF0000u : colour == 'g' ? 0x00FF00u : 0x0000FFu; }

  // The boxes present in a frame, as a string such as "r.b".
  static std::string Boxes(const std::vector<std::uint32_t>& frame) {
    std::string s;
    for (char c : std::string("rgb")) {
      const std::uint32_t at = frame[size_t(12) * 1024 + size_t(BoxX(c) + 1)] & 0xFFFFFF;
      s += at == Rgb(c) ? c : at == 0 ? '.' : '?';
    }
    return s;
  }

  GlDriverAllocations quiet_;
};

TEST_P(GlFlips, KeepTheBackBufferAndShowWhatWasFlipped) {
  std::string back = "...", shown = "...";
  std::vector<std::uint32_t> frame(1024 * 768);
  for (char step : std::string(GetParam())) {
    if (step == 'f') {
      FlipBuffers(0);
      shown = back;
    } else if (step == 'c') {
      ClearDrawBuffer();
      back = "...";
    } else {
      SetDrawColor(int(Rgb(step) >> 16), int(Rgb(step) >> 8) & 255, int(Rgb(step) & 255));
      RenderRect(BoxX(step), 10, BoxSize, BoxSize);
      back[std::string("rgb").find(step)] = step;
    }
    ASSERT_TRUE(ReadDrawBuffer(frame.data(), 1024, 768));
    EXPECT_EQ(Boxes(frame), back) << "back buffer after step '" << step << "' of " << GetParam();
    ASSERT_TRUE(ReadShownFrame(frame.data(), 1024, 768));
    EXPECT_EQ(Boxes(frame), shown) << "shown frame after step '" << step << "' of " << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GlFlips,
                         testing::Values("rf", "rfgf", "rfgbf", "rfcf", "rfcgf", "rgfcbfcf", "rfff", "rfgfbff",
                                         "fffr", "rfcfgfcfbf"));

} // namespace

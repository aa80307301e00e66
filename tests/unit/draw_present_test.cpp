// How a finished software frame reaches a real window: drawn straight into
// the window's framebuffer, letterboxed by our scaler where the window is
// another size, and keys queued while a display closes or opens dropped;
// and which of SDL's video drivers leave the player with no screen, or are
// tried at all.
// The SDL backend runs on SDL's dummy video driver (no X server needed).
#include "platform/blend_scale.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/sdl_window.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

//---- the letterboxing scaler -------------------------------------------------

struct ScaleCase {
  int srcW, srcH, dstW, dstH;
};

class ScalerTest : public testing::TestWithParam<ScaleCase> {};

// The vector path must give the reference's bytes exactly, also at the
// edges, where the taps are clamped, and at widths that leave a tail.
TEST_P(ScalerTest, FastPathMatchesTheReference) {
  const ScaleCase c = GetParam();
  std::mt19937 random(7);
  std::vector<std::uint32_t> src(size_t(c.srcW) * c.srcH);
  for (auto& p : src) p = 0xFF000000u | (random() & 0xFFFFFFu);
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "8 pixels at a time" : "4 pixels at a time");
    FrameScaler scaler;
    scaler.Prepare(c.srcW, c.srcH, c.dstW, c.dstH);
    scaler.UseWide(wide);
    const int pitch = c.dstW + 3; // the output may be part of a larger surface
    std::vector<std::uint32_t> fast(size_t(pitch) * c.dstH, 0x12345678u), slow = fast;
    scaler.Scale(src.data(), fast.data(), pitch);
    scaler.ScaleReference(src.data(), slow.data(), pitch);
    ASSERT_EQ(fast, slow);
    for (int y = 0; y < c.dstH; ++y)
      for (int x = c.dstW; x < pitch; ++x)
        ASSERT_EQ(fast[size_t(y) * pitch + x], 0x12345678u) << "wrote past the row";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalerTest,
                         testing::Values(ScaleCase{1024, 768, 1440, 1080}, // 1920 x 1080 letterboxed
                                         ScaleCase{1024, 768, 2560, 1920}, ScaleCase{1024, 768, 800, 600},
                                         ScaleCase{1024, 768, 1365, 1023}, ScaleCase{7, 5, 13, 11},
                                         ScaleCase{1024, 768, 1, 1}, ScaleCase{1, 1, 6, 4}));

// Smooth, not blocky, and the picture's corners stay where they were.
TEST(ScalerProperties, EdgesKeepTheirColoursAndStepsAreBlended) {
  constexpr int w = 16, h = 2;
  std::vector<std::uint32_t> src(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[size_t(y) * w + x] = x < w / 2 ? 0xFF000000u : 0xFFFFFFFFu;
  FrameScaler scaler;
  scaler.Prepare(w, h, w * 3, h * 3);
  std::vector<std::uint32_t> out(size_t(w) * 3 * h * 3);
  scaler.Scale(src.data(), out.data(), w * 3);
  EXPECT_EQ(out.front(), 0xFF000000u);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu);
  int between = 0;
  for (int x = 0; x < w * 3; ++x) {
    const std::uint32_t g = (out[size_t(x)] >> 8) & 0xFF;
    if (g != 0 && g != 0xFF) ++between;
  }
  EXPECT_GE(between, 2) << "a black-to-white step must pass through greys";
}

//---- which video driver leaves no screen --------------------------------------

struct DriverCase {
  const char* driver;    // the one SDL started
  const char* requested; // SDL_VIDEODRIVER, nullptr when unset
  bool noScreen;
};

class NoScreenTest : public testing::TestWithParam<DriverCase> {};

// SDL falls back to its offscreen driver where it finds no screen; only a
// driver that shows nothing and was not asked for by name means that.
TEST_P(NoScreenTest, OnlyAnInvisibleDriverNobodyAskedForMeansNoScreen) {
  const DriverCase c = GetParam();
  EXPECT_EQ(LeavesNoScreen(c.driver, c.requested), c.noScreen)
      << c.driver << " with SDL_VIDEODRIVER=" << (c.requested ? c.requested : "(unset)");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, NoScreenTest,
    testing::Values(DriverCase{"x11", nullptr, false}, DriverCase{"wayland", nullptr, false},
                    DriverCase{"KMSDRM", nullptr, false}, DriverCase{"x11", "offscreen,x11", false},
                    DriverCase{"offscreen", nullptr, true}, DriverCase{"offscreen", "", true},
                    DriverCase{"dummy", nullptr, true}, DriverCase{"offscreen", "x11,wayland", true},
                    DriverCase{"offscreen", "offscreen2", true}, DriverCase{"offscreen", "offscr", true},
                    DriverCase{"offscreen", "offscreen", false}, DriverCase{"offscreen", "OffScreen", false},
                    DriverCase{"dummy", "dummy", false}, DriverCase{"offscreen", "x11,offscreen", false},
                    DriverCase{"dummy", "wayland,dummy,x11", false}));

// Where SDL_VIDEODRIVER is unset, SDL tries only the displays the
// environment names, so that no library complains of another one, and the
// reason names the display that did not answer.
struct ChoiceCase {
  const char* label;
  ScreenEnvironment env;
  bool console;        // SDL has a console driver (KMSDRM)
  bool steer;
  const char* drivers; // what SDL is to try
  const char* whyNone;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }

class DriverChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DriverChoiceTest, TriesOnlyTheNamedDisplaysAndNamesThem) {
  const ChoiceCase c = GetParam();
  std::vector<std::string> available{"x11", "wayland", "offscreen", "dummy", "evdev"};
  if (c.console) available.insert(available.begin() + 2, "KMSDRM");
  const VideoDriverChoice choice = ChooseVideoDrivers(c.env, available);
  EXPECT_EQ(choice.steer, c.steer);
  if (c.steer) {
    EXPECT_EQ(choice.drivers, c.drivers);
  }
  EXPECT_EQ(choice.whyNone, c.whyNone);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverChoiceTest,
    testing::Values(
        ChoiceCase{"x11", {nullptr, ":190", nullptr, nullptr}, true, true, "x11", "no X server answers on :190"},
        ChoiceCase{"x11_empty_wayland", {nullptr, ":190", "", "/run/user/0"}, true, true, "x11",
                   "no X server answers on :190"},
        ChoiceCase{"wayland", {nullptr, nullptr, "wayland-9", "/run/user/0"}, true, true, "wayland",
                   "no Wayland compositor answers on wayland-9"},
        ChoiceCase{"wayland_path", {nullptr, nullptr, "/tmp/w", nullptr}, true, true, "wayland",
                   "no Wayland compositor answers on /tmp/w"},
        ChoiceCase{"wayland_no_runtime", {nullptr, nullptr, "wayland-9", nullptr}, true, true, "",
                   "no Wayland compositor can be reached on wayland-9 without XDG_RUNTIME_DIR"},
        ChoiceCase{"wayland_relative_runtime", {nullptr, nullptr, "wayland-9", "run"}, true, true, "",
                   "no Wayland compositor can be reached on wayland-9 without XDG_RUNTIME_DIR"},
        ChoiceCase{"both", {nullptr, "host:3.0", "wayland-9", "/run/user/0"}, true, true, "x11,wayland",
                   "no X server answers on host:3.0; no Wayland compositor answers on wayland-9"},
        ChoiceCase{"both_no_runtime", {nullptr, ":190", "wayland-9", nullptr}, true, true, "x11",
                   "no X server answers on :190; no Wayland compositor can be reached on wayland-9 without "
                   "XDG_RUNTIME_DIR"},
        ChoiceCase{"console", {nullptr, nullptr, nullptr, "/run/user/0"}, true, true, "KMSDRM",
                   "no X or Wayland display is named, and no console screen can be used (is DISPLAY set?)"},
        ChoiceCase{"console_empty_vars", {"", "", "", nullptr}, true, true, "KMSDRM",
                   "no X or Wayland display is named, and no console screen can be used (is DISPLAY set?)"},
        ChoiceCase{"nothing", {nullptr, nullptr, nullptr, nullptr}, false, true, "",
                   "no X or Wayland display is named (is DISPLAY set?)"},
        ChoiceCase{"asked_dummy", {"dummy", nullptr, nullptr, nullptr}, true, false, "", ""},
        ChoiceCase{"asked_wayland", {"wayland", ":190", nullptr, nullptr}, true, false, "", ""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.label); });

//---- the SDL window ----------------------------------------------------------

class SdlPresentTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    UseSdlBackend();
    ModuleInit();
    SelectRenderer(GetDirect3D7Renderer(), 2);
  }
  void TearDown() override {
    CloseDisplay();
    UseHeadlessBackend();
  }
  static void PushKey(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  }
  static int QueuedKeys() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP); }
};

// The back buffer lives in the window's framebuffer now; it must still hold
// the shown frame after a flip and be read back as drawn.
TEST_F(SdlPresentTest, FramesDrawnIntoTheWindowKeepTheirPixelsAcrossAFlip) {
  ASSERT_NE(OpenDisplay(1024, 768, 32, 60, 0), NullObject) << SDL_GetError();
  std::vector<std::uint32_t> px(1024 * 768), shown(1024 * 768);
  SetDrawColor(10, 200, 30);
  RenderRect(100, 50, 20, 10);
  FlipBuffers(0);
  ASSERT_TRUE(ReadShownFrame(shown.data(), 1024, 768));
  ASSERT_TRUE(ReadDrawBuffer(px.data(), 1024, 768));
  EXPECT_EQ(px[55 * 1024 + 110] & 0xFFFFFF, 0x0AC81Eu);
  EXPECT_EQ(px[45 * 1024 + 110] & 0xFFFFFF, 0u);
  EXPECT_EQ(px, shown);

  // Drawn over, the next frame differs from the one on screen, which is kept.
  ClearDrawBuffer();
  RenderRect(0, 0, 4, 4);
  ASSERT_TRUE(ReadShownFrame(shown.data(), 1024, 768));
  ASSERT_TRUE(ReadDrawBuffer(px.data(), 1024, 768));
  EXPECT_EQ(shown[55 * 1024 + 110] & 0xFFFFFF, 0x0AC81Eu);
  EXPECT_EQ(px[55 * 1024 + 110] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x0AC81Eu);
}

// A key pressed while the scores are saved and the display closes, or while
// the next one opens, belongs to no screen of the next game.
TEST_F(SdlPresentTest, KeysQueuedWhileTheDisplayClosesOrOpensAreDropped) {
  ASSERT_NE(OpenDisplay(1024, 768, 32, 60, 0), NullObject) << SDL_GetError();
  PushKey(SDLK_RETURN, true);
  PushKey(SDLK_RETURN, false);
  CloseDisplay();
  EXPECT_EQ(QueuedKeys(), 0);

  PushKey(SDLK_ESCAPE, true);
  PushKey(SDLK_a, true);
  ASSERT_NE(OpenDisplay(1024, 768, 32, 60, 0), NullObject) << SDL_GetError();
  EXPECT_EQ(QueuedKeys(), 0);
  EXPECT_EQ(CountKeyPresses(KeyEscape), 0);
  EXPECT_EQ(CountKeyPresses(KeyA), 0);

  // Keys pressed once the display is open count as ever.
  PushKey(SDLK_RETURN, true);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
}

} // namespace

// The OpenGL renderer against the software renderer on the golden scenes,
// through SDL's offscreen video driver (Mesa, no X server). Filtering and
// rounding may differ a little; on failure both pictures and a difference
// picture are kept in the build folder.
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "tests/support/draw_scenes.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Mesa keeps some allocations of its own until the process ends; they are
// not ours to free, so the leak checker does not count what the GL driver
// allocates while the OpenGL display is up.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#endif
};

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

class GlScene : public testing::TestWithParam<DrawScene> {};

TEST_P(GlScene, MatchesTheSoftwareRenderer) {
  const DrawScene& scene = GetParam();
  UseHeadlessBackend();
  const Frame software = DrawWith(GetDirect3D7Renderer(), scene);
  ASSERT_FALSE(software.pixels.empty());

  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Frame gl;
  {
    DriverAllocations quiet;
    UseSdlBackend();
    gl = DrawWith(GetOpenGLRenderer(), scene);
    UseHeadlessBackend();
  }
  if (gl.pixels.empty()) GTEST_SKIP() << "no OpenGL here";

  // A channel may be off by a few steps of rounding anywhere; a few pixels
  // on edges that run exactly through pixel centres may differ outright.
  const FrameDifference d = CompareFrames(software, gl, 6);
  const int allowed = int(software.pixels.size() / 50);
  if (d.differing > allowed || d.differing < 0) {
    const std::string dir = std::string(CF_BINARY_DIR) + "/draw_failures";
    std::filesystem::create_directories(dir);
    KeepFailureImages(dir + "/gl_" + scene.name, software, gl);
  }
  EXPECT_LE(d.differing, allowed) << scene.name << " (largest channel difference " << d.largest << ")";
  EXPECT_GE(d.differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlScene, testing::ValuesIn(DrawScenes()),
                         [](const testing::TestParamInfo<DrawScene>& info) { return std::string(info.param.name); });

} // namespace

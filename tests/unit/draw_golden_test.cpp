// Small scenes through the software renderer, compared pixel for pixel with
// reference pictures in tests/golden. Set CF_UPDATE_GOLDEN=1 to rewrite the
// references after a deliberate change (and look at them before committing).
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "tests/support/draw_scenes.h"
#include "tests/support/replay.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each DrawScene runs against a fresh headless display. SetUp picks the backend before ModuleInit
// and the renderer before OpenDisplay, and makes the scene images only once the display is open.
class GoldenScene : public testing::TestWithParam<DrawScene> {
 protected:
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    SelectRenderer(GetDirect3D7Renderer(), 2);
    // A fatal failure in SetUp skips the test body, so no scene is drawn without a display.
    ASSERT_NE(OpenDisplay(1024, 768, 32, 60, 0), NullObject);
    MakeSceneImages();
  }
  void TearDown() override { CloseDisplay(); }
};

// A scene named "ship" maps to CF_SOURCE_DIR/tests/golden/ship.png, so rewritten references land
// in the source tree.
std::string GoldenPath(const char* name) { return std::string(CF_SOURCE_DIR) + "/tests/golden/" + name + ".png"; }

TEST_P(GoldenScene, MatchesItsReferencePicture) {
  const DrawScene& scene = GetParam();
  scene.draw();
  // Only the scene's own rectangle is compared; pixels outside it may change freely.
  const Frame actual = Crop(ReadBackFrame(), scene.x, scene.y, scene.width, scene.height);
  ASSERT_FALSE(actual.pixels.empty());
  // Only whether the variable is set is checked, not its value; the crop then becomes the
  // reference and nothing is compared.
  if (std::getenv("CF_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WritePng(GoldenPath(scene.name), actual.pixels.data(), actual.width, actual.height));
    return;
  }
  Frame expected;
  ASSERT_TRUE(ReadPng(GoldenPath(scene.name), &expected.pixels, &expected.width, &expected.height))
      << GoldenPath(scene.name);
  const FrameDifference d = CompareFrames(expected, actual, 0);
  // On a mismatch both pictures are kept under the build directory, which is created first so
  // KeepFailureImages has somewhere to write.
  if (d.differing != 0) {
    const std::string dir = std::string(CF_BINARY_DIR) + "/draw_failures";
    std::filesystem::create_directories(dir);
    KeepFailureImages(dir + "/" + scene.name, expected, actual);
  }
  EXPECT_EQ(d.differing, 0) << scene.name << ": pictures kept in " << CF_BINARY_DIR << "/draw_failures";
}

// Each scene's name becomes the test name, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Software, GoldenScene, testing::ValuesIn(DrawScenes()),
                         [](const testing::TestParamInfo<DrawScene>& info) { return std::string(info.param.name); });

} // namespace

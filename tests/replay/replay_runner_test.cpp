// The replay runner itself: key scripts, test folders, PNG files, and whole
// headless runs that end, stop at a frame limit or repeat exactly.
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "tests/support/draw_scenes.h"
#include "tests/support/gl_driver_allocations.h"
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

//------------------------------------------------------------------------------
// Key scripts
//------------------------------------------------------------------------------
TEST(KeyScript, ParsesEventsNamesAndPresses) {
  // Blank lines and text after # are skipped, and key names match in any case ("left", "LEFT");
  // the expected list shows "7" naming the digit key Key0 + 7 while "83" names KeyS.
  std::vector<ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("# title\n0 Enter press\n\n  12 left down # turn\n20 LEFT up\n"
                             "30 a down\n31 7 down\n32 83 up\n",
                             &keys, &error))
      << error;
  // A press becomes two events, down on its own frame and up on the next, so the six event lines
  // give seven entries: "0 Enter press" yields frame 0 down and frame 1 up.
  const std::vector<ScriptedKey> expected = {{0, KeyEnter, true}, {1, KeyEnter, false},
                                             {12, KeyLeft, true}, {20, KeyLeft, false},
                                             {30, KeyA, true},    {31, Key0 + 7, true},
                                             {32, KeyS, false}};
  ASSERT_EQ(keys.size(), expected.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].frame, expected[i].frame) << i;
    EXPECT_EQ(keys[i].key, expected[i].key) << i;
    EXPECT_EQ(keys[i].down, expected[i].down) << i;
  }
}

TEST(KeyScript, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {{"x Enter down", "line 1: bad frame"},    {"1 Enter", "line 1: expected"},
               {"\n-3 Enter down", "line 2: bad frame"}, {"1 Foo down", "line 1: unknown key"},
               {"1 Enter hold", "line 1: unknown action"}, {"1 Enter down now", "line 1: expected"},
               {"1 999 down", "line 1: unknown key"}};
  for (const auto& c : cases) {
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, &keys, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave: " << error;
  }
}

//------------------------------------------------------------------------------
// Files
//------------------------------------------------------------------------------
TEST(TestGameFolder, LinksTheGameFilesAndWritesTheGivenScores) {
  // The scores text is written byte for byte, so the CRLF endings must come back unchanged.
  const std::string folder = MakeTestGameFolder("runner_folder", std::string("5\r\nX\r\n"));
  EXPECT_TRUE(fs::is_symlink(folder + "/gfx"));
  EXPECT_TRUE(fs::is_symlink(folder + "/sound"));
  std::ifstream in(folder + "/scores.txt", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "5\r\nX\r\n");
  // Made afresh: no scores this time means no file.
  MakeTestGameFolder("runner_folder", std::nullopt);
  EXPECT_FALSE(fs::exists(folder + "/scores.txt"));
}

TEST(Png, WritesAndReadsBackRgb) {
  // Every pixel has FF in its top byte, so the exact equality after reading back holds whether or
  // not the file keeps a fourth channel.
  const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                             0xFF123456, 0xFFFFFFFF, 0xFF000000};
  const std::string path = MakeTestGameFolder("runner_png", std::nullopt) + "/p.png";
  ASSERT_TRUE(WritePng(path, pixels.data(), 3, 2));
  std::vector<std::uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(path, &back, &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(back, pixels);
  EXPECT_FALSE(ReadPng(path + ".missing", &back, &w, &h));
  EXPECT_FALSE(WritePng("/no/such/folder/p.png", pixels.data(), 3, 2));
}

//------------------------------------------------------------------------------
// Whole runs
//------------------------------------------------------------------------------
ReplayOptions TitleRun(const std::string& name, int maxFrames) {
  // Each run gets a freshly made folder with the default scores and no keys, so without a script
  // the game stays on its title screen up to maxFrames.
  ReplayOptions o;
  o.folder = MakeTestGameFolder(name, DefaultScoresText());
  o.maxFrames = maxFrames;
  return o;
}

TEST(ReplayRun, EscapeOnTheTitleEndsWithExitCodeZero) {
  ReplayOptions o = TitleRun("runner_escape", 600);
  // Escape goes down on frame 3 and the run ends with three frames shown, so the release scheduled
  // for frame 4 is never reached.
  o.keys = {{3, KeyEscape, true}, {4, KeyEscape, false}};
  const ReplayResult r = RunReplay(o);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.framesShown, 3);
  EXPECT_NE(r.stateDump.find("\nscore 0\n"), std::string::npos) << r.stateDump;
}

TEST(ReplayRun, MissingScoreFileEndsWithTheFatalError) {
  ReplayOptions o = TitleRun("runner_no_scores", 600);
  // Remakes the same folder without scores.txt; the game then stops with exit code -1 before
  // showing any frame.
  o.folder = MakeTestGameFolder("runner_no_scores", std::nullopt);
  const ReplayResult r = RunReplay(o);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.message.find("skiks meni! :^("), std::string::npos) << r.message;
  EXPECT_EQ(r.framesShown, 0);
}

TEST(ReplayRun, StopsAtTheFrameLimitAndSavesScreenshots) {
  ReplayOptions o = TitleRun("runner_limit", 5);
  o.screenshotFrames = {2};
  o.screenshotPrefix = o.folder + "/shot-";
  std::vector<int> seen;
  // The observer is called once per shown frame, numbered from 1, with a non-null game.
  o.observer = [&](int frame, const Game* game) {
    seen.push_back(frame);
    EXPECT_NE(game, nullptr);
  };
  const ReplayResult r = RunReplay(o);
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.framesShown, 5);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  // A screenshot path is the prefix, the frame number padded to five digits and .png, so frame 2
  // gives shot-00002.png, at the full 1024 by 768.
  ASSERT_EQ(r.screenshots, std::vector<std::string>{o.folder + "/shot-00002.png"});
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(r.screenshots[0], &pixels, &w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

TEST(ReplayRun, AnObserverCanPressKeys) {
  ReplayOptions o = TitleRun("runner_observer", 600);
  o.observer = [](int frame, const Game*) {
    // A key pressed from the observer is acted on like a scripted one: pressed at frame 4 the run
    // ends with four frames shown, as a scripted Escape at frame 3 ends with three.
    if (frame == 4) HeadlessPressKey(KeyEscape, true);
  };
  const ReplayResult r = RunReplay(o);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.framesShown, 4);
}

TEST(ReplayRun, TheSameScriptGivesTheSameRunEveryTime) {
  // Into play and a little flight: random draws, clock and keys all repeat.
  ReplayOptions o = TitleRun("runner_repeat", 200);
  // Enter at frame 2 leaves the title; Up is then held for 50 frames and Left for 30, all inside
  // the 200-frame limit.
  o.keys = {{2, KeyEnter, true}, {3, KeyEnter, false}, {40, KeyUp, true}, {90, KeyUp, false},
            {100, KeyLeft, true}, {130, KeyLeft, false}};
  const ReplayResult first = RunReplay(o);
  const ReplayResult second = RunReplay(o);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.framesShown, 200);
  EXPECT_FALSE(first.stateDump.empty());
  // Both runs share one process, so this also shows that nothing left over from the first run
  // changes the second.
  EXPECT_EQ(first.stateDump, second.stateDump);
}

// Whether this machine gives OpenGL through SDL's offscreen video driver at
// all, asked of the display directly, apart from the runner.
bool OffscreenOpenGLHere() {
  const GlDriverAllocations quiet;
  // SDL reads the driver choice when its video starts, so the variable is set before the backend
  // is chosen and the display opened.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  UseSdlBackend();
  ModuleInit();
  SelectRenderer(GetOpenGLRenderer(), 2);
  // Opening alone is not enough, since the renderer can fall back to software; DisplayUsesOpenGL
  // confirms OpenGL is really in use.
  const bool here = OpenDisplay(1024, 768, 32, 60, 0) != NullObject && DisplayUsesOpenGL();
  CloseDisplay();
  UseHeadlessBackend();
  return here;
}

// The OpenGL program draws through OpenGL (not the software renderer it
// falls back to) and its screenshots show what the software one shows, but
// for rounding and the odd edge.
TEST(ReplayRun, TheOpenGLProgramDrawsWithOpenGLAndTakesScreenshots) {
  if (!OffscreenOpenGLHere()) GTEST_SKIP() << "no OpenGL here";
  ReplayOptions o = TitleRun("runner_gl", 40);
  o.keys = {{2, KeyEnter, true}, {3, KeyEnter, false}, {20, KeyUp, true}};
  o.screenshotFrames = {40};
  o.screenshotPrefix = o.folder + "/software-";
  const ReplayResult software = RunReplay(o);
  ASSERT_EQ(software.error, "");

  std::vector<bool> usedOpenGL;
  o.openGL = true;
  o.screenshotPrefix = o.folder + "/gl-";
  // DisplayUsesOpenGL is asked on each of the 40 frames, so a fallback part way through would show
  // as a false entry.
  o.observer = [&](int, const Game*) { usedOpenGL.push_back(DisplayUsesOpenGL()); };
  const ReplayResult gl = RunReplay(o);
  EXPECT_FALSE(gl.noOpenGL);
  EXPECT_EQ(gl.error, "");
  EXPECT_EQ(usedOpenGL, std::vector<bool>(40, true));
  EXPECT_EQ(gl.stateDump, software.stateDump) << "the renderer changes nothing in the game";
  ASSERT_EQ(gl.screenshots.size(), 1u);

  Frame a, b;
  ASSERT_TRUE(ReadPng(software.screenshots[0], &a.pixels, &a.width, &a.height));
  ASSERT_TRUE(ReadPng(gl.screenshots[0], &b.pixels, &b.width, &b.height));
  // A pixel differs when some colour channel is off by more than 6; up to 1024 * 768 / 50 = 15728
  // such pixels, 2 percent of the frame, are allowed.
  const FrameDifference d = CompareFrames(a, b, 6);
  // Only a failing comparison writes the expected, actual and diff images, under draw_failures in
  // the build folder with the stem replay_gl.
  if (d.differing > 1024 * 768 / 50) {
    const std::string dir = std::string(CF_BINARY_DIR) + "/draw_failures";
    fs::create_directories(dir);
    KeepFailureImages(dir + "/replay_gl", a, b);
  }
  // CompareFrames gives -1 when the frames' sizes differ, which this check catches.
  EXPECT_GE(d.differing, 0);
  EXPECT_LE(d.differing, 1024 * 768 / 50) << "largest channel difference " << d.largest;
}

} // namespace

// The developer tools as a user calls them: the built binaries, started from
// a folder of the test's own (so relative paths must count from there), with
// a table of arguments for each tool and what it must answer: exit code and a
// piece of its output. Also four replay runs at once, which must each give
// what one run alone gives.
#include "tests/support/replay.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& name) {
  return std::string(CF_BINARY_DIR) + (name == "cf_assetgen" ? "/assets/" : "/tests/") + name;
}

// The caller's working directory: a folder of this test process's own, with
// a few fixtures in it.
const std::string& Here() {
  static const std::string here = [] {
    const std::string dir = ProcessTempFolder("cf_tools_test");
    fs::create_directories(dir + "/shots");
    fs::create_directories(dir + "/tmp");
    std::ofstream(dir + "/a-file") << "not a folder\n";
    std::ofstream(dir + "/escape.txt") << "3 Escape press\n";
    std::ofstream(dir + "/bad.txt") << "x Enter down\n";
    // Four 16-bit samples: 0, 16384, -16384, 0.
    std::ofstream(dir + "/four.raw", std::ios::binary).write("\0\0\0\x40\0\xC0\0\0", 8);
    return dir;
  }();
  return here;
}

// Where the tools make their own game folders: $TMPDIR, a folder that must
// be empty again after every run.
std::string TempDir() { return Here() + "/tmp"; }

struct Ran {
  int status = -1;
  std::string out, err;
};

// The tool starts with the stop signals at their defaults, whatever this
// test inherited, but for those in `ignored`, as nohup leaves SIGHUP.
pid_t Start(const std::string& tool, const std::vector<std::string>& args, const std::string& stem,
            const std::vector<std::string>& env, const std::vector<int>& ignored = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(Here().c_str()) != 0) _exit(120);
  struct sigaction start {};
  sigemptyset(&start.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    start.sa_handler = SIG_DFL;
    for (int i : ignored)
      if (i == signal) start.sa_handler = SIG_IGN;
    sigaction(signal, &start, nullptr);
  }
  sigprocmask(SIG_SETMASK, &start.sa_mask, nullptr);
  setenv("TMPDIR", TempDir().c_str(), 1);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  const int in = open("/dev/null", O_RDONLY);
  const int out = open((stem + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open((stem + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(121);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  const std::string path = Tool(tool);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(122);
}

Ran Finish(pid_t pid, const std::string& stem) {
  Ran r;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadWholeFile(stem + ".out");
  r.err = ReadWholeFile(stem + ".err");
  return r;
}

Ran RunTool(const std::string& tool, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  const std::string stem = ProcessTempFolder("cf_tools_output") + "/run";
  return Finish(Start(tool, args, stem, env), stem);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += " " + a;
  return s;
}

std::vector<std::string> LeftInTemp() {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(TempDir())) left.push_back(e.path().string());
  return left;
}

// The first line where two dumps differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, r;
  for (int n = 1;; ++n) {
    const bool more = static_cast<bool>(std::getline(x, l)), moreToo = static_cast<bool>(std::getline(y, r));
    if (!more && !moreToo) return "";
    if (l != r || more != moreToo) return "line " + std::to_string(n) + ": \"" + l + "\" against \"" + r + "\"";
  }
}

struct Case {
  std::vector<std::string> args;
  int status;
  const char* says;          // a piece of standard output or standard error
  const char* makes = "";    // a file that must exist afterwards, relative to the caller
  std::vector<std::string> env = {};
  bool argumentError = true; // with exit code 2: the usage follows the reason
};

// Runs each case. --help prints the usage, with the exit codes, on standard
// output; any other piece the test looks for in either stream.
void RunTable(const std::string& tool, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    if (*c.makes) fs::remove_all(Here() + "/" + c.makes);
    const Ran r = RunTool(tool, c.args, c.env);
    const std::string what = tool + Joined(c.args);
    EXPECT_EQ(r.status, c.status) << what << "\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
    EXPECT_TRUE(r.out.find(c.says) != std::string::npos || r.err.find(c.says) != std::string::npos)
        << what << " does not say \"" << c.says << "\"\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
    if (c.args == std::vector<std::string>{"--help"}) {
      EXPECT_EQ(r.out.rfind("usage: " + tool, 0), 0u) << what << " prints the usage on standard output";
      EXPECT_EQ(r.err, "") << what;
    }
    if (c.status == 2 && c.argumentError) {
      EXPECT_NE(r.err.find("usage: " + tool), std::string::npos) << what << ": a usage error shows the usage";
    }
    if (*c.makes) {
      EXPECT_TRUE(fs::exists(Here() + "/" + c.makes)) << what << " did not make " << c.makes;
    }
    EXPECT_EQ(LeftInTemp(), std::vector<std::string>{}) << what << " left its game folder behind";
  }
}

TEST(ToolArguments, ReplayRunner) {
  RunTable("replay_runner",
           {
               {{"--help"}, 0, "exit status"},
               {{"--frames", "abc"}, 2, "--frames abc: expected a whole number"},
               {{"--frames", "-5"}, 2, "--frames -5: out of range"},
               {{"--frames=12x"}, 2, "--frames 12x: expected a whole number"},
               {{"--frames"}, 2, "--frames needs a value"},
               {{"--frames", "3", "--bogus"}, 2, "unknown option --bogus"},
               {{"stray"}, 2, "unexpected argument stray"},
               {{"--dump", "/nonexistent/dir/x"}, 2, "--dump /nonexistent/dir/x: No such file or directory"},
               {{"--script", "missing.txt"}, 2, "missing.txt: No such file or directory"},
               {{"--script", "bad.txt"}, 2, "bad.txt: line 1: bad frame"},
               {{"--folder", "a-file"}, 2, "a-file: Not a directory"},
               {{"--folder", "shots", "--no-scores"}, 2, "are for the default folder"},
               {{"--scores", "missing.txt"}, 2, "missing.txt: No such file or directory"},
               {{"--shot", "5,x"}, 2, "--shot 5,x: 'x': expected a whole number"},
               {{"--shot", "50", "--frames", "10"}, 2, "--shot 50: after the last frame"},
               {{"--shot", "5", "--frames", "10", "--shot-prefix", "rel/p-"}, 2,
                "rel: No such file or directory"},
               // What a run writes lands where the caller stands.
               {{"--shot", "3", "--frames", "4", "--shot-prefix", "shots/p-"}, 0, "/shots/p-00003.png",
                "shots/p-00003.png"},
               {{"--frames", "2", "--dump", "state.txt"}, 0, "frames 2", "state.txt"},
               {{"--script", "escape.txt"}, 0, "ended 1\nexit 0\n"},
               {{"--script", "escape.txt", "--shot", "5"}, 1, "frame 5 to save was never shown"},
               // The game's own fatal error has a code of its own.
               {{"--no-scores"}, 3, "ended 1\nexit -1\nmessage L"},
               // Where OpenGL cannot be had (here: no EGL library to load),
               // --gl is refused rather than drawn in software.
               {{"--gl", "--frames", "2"}, 2, "--gl: no OpenGL here", "",
                {"SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so"}, false},
           });
}

TEST(ToolArguments, ReplayRunnerKeepsItsFolderWhenAsked) {
  const Ran r = RunTool("replay_runner", {"--frames", "1", "--keep-folder"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.err.find("folder ");
  ASSERT_NE(at, std::string::npos) << r.err;
  const std::string folder = r.err.substr(at + 7, r.err.find('\n', at) - at - 7);
  EXPECT_EQ(fs::path(folder).parent_path().string(), TempDir());
  EXPECT_TRUE(fs::exists(folder + "/scores.txt")) << folder;
  fs::remove_all(folder);
}

TEST(ToolArguments, AssetsTour) {
  RunTable("assets_tour", {
                              {{"--help"}, 0, "exit status"},
                              {{}, 2, "expected one OUT_DIR"},
                              {{"one", "two"}, 2, "expected one OUT_DIR"},
                              {{"--frames", "5", "out"}, 2, "unknown option --frames"},
                              {{"a-file"}, 2, "/a-file: Not a directory"},
                              {{"a-file/out"}, 2, "/a-file/out: Not a directory"},
                          });
}

TEST(ToolArguments, PilotLevels) {
  const std::string game = CF_GAME_DIR;
  RunTable("pilot_levels", {
                               {{"--help"}, 0, "exit status"},
                               {{game, "9", "9"}, 2, "FIRST 9: out of range"},
                               {{game, "3", "1"}, 2, "LAST 1 comes before FIRST 3"},
                               {{game, "x"}, 2, "FIRST x: expected a whole number"},
                               {{game, "0", "8", "8"}, 2, "unexpected argument 8"},
                               {{"missing"}, 2, "missing: No such file or directory"},
                               {{"a-file"}, 2, "a-file: Not a directory"},
                           });
}

TEST(ToolArguments, AudioLevel) {
  const std::string song = std::string(CF_GAME_DIR) + "/sound/song1.ogg";
  RunTable("audio_level", {
                              {{"--help"}, 0, "exit status"},
                              {{}, 2, "expected ogg or raw"},
                              {{"wav", "x"}, 2, "unknown measure wav"},
                              {{"ogg"}, 2, "wrong number of arguments for ogg"},
                              {{"ogg", "missing.ogg"}, 2, "missing.ogg: No such file or directory"},
                              {{"ogg", "a-file"}, 2, "a-file: not an Ogg Vorbis file"},
                              {{"ogg", song, "abc"}, 2, "SECONDS abc: expected a number"},
                              {{"ogg", song, "0.1"}, 0, "rms "},
                              {{"raw", "four.raw", "0", "8"}, 0, "rms 0.353553 peak 0.500000 nonzero 0.500000 samples 4"},
                              {{"raw", "four.raw", "8", "4"}, 2, "TO 4 comes before FROM 8"},
                              {{"raw", "four.raw", "-2", "4"}, 2, "FROM -2: out of range"},
                              {{"raw", "four.raw", "0", "100"}, 1, "ends before byte 100"},
                          });
}

TEST(ToolArguments, AssetGenerator) {
  RunTable("cf_assetgen", {
                              {{"--help"}, 0, "exit status"},
                              {{}, 2, "expected one GAME_DIR"},
                              {{"--only", "nothing", "out"}, 2, "--only nothing: no such stage"},
                              {{"a-file"}, 2, "/a-file: Not a directory"},
                              {{"--only", "scores", "made/here"}, 0, "wrote the first scores.txt",
                               "made/here/scores.txt"},
                          });
  EXPECT_FALSE(fs::exists(Here() + "/--help")) << "--help is never taken for a folder";
}

TEST(ToolArguments, BenchRenderer) {
  RunTable("bench_renderer", {
                                 {{"--help"}, 0, "exit status"},
                                 {{"abc"}, 2, "FRAMES abc: expected a whole number"},
                                 {{"0"}, 2, "FRAMES 0: out of range"},
                                 {{"30", "bogus"}, 2, "unknown renderer bogus: expected ours, sdl or gl"},
                                 {{"30", "sdl", "gl"}, 2, "unexpected argument gl"},
                                 {{"--frames", "30"}, 2, "unknown option --frames"},
                                 {{"1", "sdl"}, 0, "(b) SDL2 software renderer"},
                             });
}

//------------------------------------------------------------------------------
// Runs side by side
//------------------------------------------------------------------------------
// Into play and a little flight, so that each run reads its pictures,
// sounds and scores.txt while the others start.
TEST(ToolRuns, FourReplaysAtOnceEachGiveTheDumpOfARunAlone) {
  std::ofstream(Here() + "/fly.txt") << "2 Enter press\n40 Up down\n70 Up up\n75 Left down\n95 Left up\n";
  const std::vector<std::string> args = {"--script", "fly.txt", "--frames", "120"};
  const Ran alone = RunTool("replay_runner", args);
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_NE(alone.out.find("score "), std::string::npos) << alone.out;

  const std::string stem = ProcessTempFolder("cf_tools_output") + "/together";
  std::vector<pid_t> pids;
  for (int i = 0; i < 4; ++i) {
    // A little apart, so that some start while others are already running.
    pids.push_back(Start("replay_runner", args, stem + std::to_string(i), {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  for (int i = 0; i < 4; ++i) {
    const Ran r = Finish(pids[i], stem + std::to_string(i));
    EXPECT_EQ(r.status, 0) << "run " << i << ":\n" << r.err;
    EXPECT_EQ(FirstDifference(r.out, alone.out), "") << "run " << i;
  }
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

// A stop signal removes the run's folder and ends the run by that signal;
// one that the run started with ignored leaves both alone, and a later
// SIGTERM still does the clean-up.
TEST(ToolRuns, AStoppedRunTakesItsFolderWithIt) {
  struct StopCase {
    int ignored; // 0: none
    int stop;
  };
  for (const StopCase c : {StopCase{0, SIGTERM}, StopCase{0, SIGINT}, StopCase{0, SIGHUP},
                           StopCase{SIGHUP, SIGTERM}, StopCase{SIGINT, SIGTERM}}) {
    const std::string what = std::string("ignoring ") + (c.ignored ? strsignal(c.ignored) : "nothing") +
                             ", stopped by " + strsignal(c.stop);
    const std::string stem = ProcessTempFolder("cf_tools_output") + "/stopped";
    std::vector<int> ignored;
    if (c.ignored) ignored.push_back(c.ignored);
    const pid_t pid = Start("replay_runner", {"--frames", "0"}, stem, {}, ignored);
    // On the title screen for ever, once its folder is there.
    for (int i = 0; i < 500 && LeftInTemp().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(LeftInTemp().size(), 1u) << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    if (c.ignored) {
      kill(pid, c.ignored);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      EXPECT_EQ(ended, 0) << what << ": ended by the ignored signal, status " << status;
      EXPECT_EQ(LeftInTemp().size(), 1u) << what << ": the running game lost its folder";
      if (ended == pid) continue;
    }
    kill(pid, c.stop);
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << what;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.stop) << what << ": status " << status;
    EXPECT_EQ(LeftInTemp(), std::vector<std::string>{}) << what;
    for (const std::string& left : LeftInTemp()) fs::remove_all(left);
  }
}

} // namespace

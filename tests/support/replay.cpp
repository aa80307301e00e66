// The replay runner: GameMain on the headless backend, driven by a key script.
#include "tests/support/replay.h"

#include "game/game_main.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "tests/support/gl_driver_allocations.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

//------------------------------------------------------------------------------
// One run's bookkeeping, reachable from the exit handler
//------------------------------------------------------------------------------
namespace {

struct ActiveRun {
  const ReplayOptions* options = nullptr;
  ReplayResult* result = nullptr;
  std::set<int> shots;
  bool dumped = false;
};

ActiveRun* activeRun = nullptr;

// Taken while the game still exists: the stack unwinding that ends a run may
// take the game's state with it.
void DumpRunningGame() {
  if (!activeRun || activeRun->dumped) return;
  const Game* game = RunningGame();
  if (game) activeRun->result->stateDump = DumpGameState(*game);
  activeRun->dumped = true;
}

void DumpAtProgramExit() { DumpRunningGame(); }

bool ReadShownPixels(std::vector<std::uint32_t>* pixels) {
  *pixels = HeadlessShownFrame();
  if (!pixels->empty()) return true;
  pixels->assign(1024 * 768, 0);
  return ReadShownFrame(pixels->data(), 1024, 768);
}

void TakeScreenshot(int frame) {
  std::vector<std::uint32_t> pixels;
  char name[32];
  std::snprintf(name, sizeof name, "%05d.png", frame);
  const std::string path = activeRun->options->screenshotPrefix + name;
  const std::string failed = "screenshot of frame " + std::to_string(frame) + " failed: ";
  if (!ReadShownPixels(&pixels) || pixels.size() != 1024u * 768u) {
    activeRun->result->error += failed + "the shown frame could not be read; ";
    return;
  }
  errno = 0;
  if (WritePng(path, pixels.data(), 1024, 768)) {
    activeRun->result->screenshots.push_back(path);
    return;
  }
  const int error = errno;
  activeRun->result->error +=
      failed + path + ": " + (error ? std::strerror(error) : "the PNG could not be written") + "; ";
}

void OnFrameShown(int frame) {
  ActiveRun& run = *activeRun;
  run.result->framesShown = frame;
  // The display quietly falls back to the software renderer; a run asked to
  // show OpenGL's pictures must not pass off the software's as them.
  if (run.options->openGL && !DisplayUsesOpenGL()) {
    run.result->noOpenGL = true;
    run.result->error += "OpenGL could not be had: the display fell back to the software renderer; ";
    throw ReplayStop{};
  }
  if (run.shots.count(frame)) TakeScreenshot(frame);
  if (run.options->observer) run.options->observer(frame, RunningGame());
  if (run.options->maxFrames > 0 && frame >= run.options->maxFrames) throw ReplayStop{};
}

// Runs GameMain and sorts out how it stopped.
void RunGame(const ReplayOptions& options, ReplayResult& result) {
  try {
    GameMain(options.openGL ? GetOpenGLRenderer : GetDirect3D7Renderer);
    result.error += "GameMain returned; ";
  } catch (const ProgramEnded& end) {
    result.ended = true;
    result.exitCode = end.exitCode;
    result.message = end.message;
  } catch (const ReplayStop&) {
    // The frame limit or the observer stopped the run.
  } catch (const std::exception& e) {
    result.error += std::string("exception: ") + e.what() + "; ";
  } catch (...) {
    result.error += "unknown exception; ";
  }
}

// OpenGL needs a real context: a window of SDL's offscreen video driver has
// one (through EGL; Mesa's llvmpipe where there is no GPU) with no X server
// and nothing on any screen. Clock, keys and sound stay headless.
void UseHeadlessBackendWithOffscreenOpenGL() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  UseHeadlessBackend();
  Backend b = CurrentBackend();
  b.window = SdlWindow();
  InstallBackend(b);
}

struct WorkingDirectory {
  std::string saved;
  bool entered = false;
  explicit WorkingDirectory(const std::string& folder) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) saved = buffer;
    entered = folder.empty() || chdir(folder.c_str()) == 0;
  }
  ~WorkingDirectory() {
    if (!saved.empty() && chdir(saved.c_str()) != 0) std::perror("chdir back");
  }
};

} // namespace

ReplayResult RunReplay(const ReplayOptions& options) {
  ReplayResult result;
  WorkingDirectory cwd(options.folder);
  if (!cwd.entered) {
    result.error = "cannot enter " + options.folder;
    return result;
  }
  ActiveRun run;
  run.options = &options;
  run.result = &result;
  run.shots.insert(options.screenshotFrames.begin(), options.screenshotFrames.end());
  activeRun = &run;

  const GlDriverAllocations quiet(options.openGL);
  if (options.openGL) UseHeadlessBackendWithOffscreenOpenGL();
  else UseHeadlessBackend();
  HeadlessSetDrawing(options.draw);
  HeadlessSetKeyScript(options.keys);
  HeadlessOnFrameShown([](int frame) {
    try {
      OnFrameShown(frame);
    } catch (...) {
      DumpRunningGame();
      throw;
    }
  });
  AtProgramExit(DumpAtProgramExit);
  RunGame(options, result);
  DumpRunningGame();

  HeadlessOnFrameShown(nullptr);
  result.framesShown = HeadlessFramesShown();
  activeRun = nullptr;
  return result;
}

//------------------------------------------------------------------------------
// Key scripts
//------------------------------------------------------------------------------
int KeyFromName(const std::string& name) {
  static const struct {
    const char* name;
    int key;
  } names[] = {{"enter", KeyEnter}, {"escape", KeyEscape}, {"esc", KeyEscape},
               {"space", KeySpace}, {"backspace", KeyBackspace}, {"left", KeyLeft},
               {"up", KeyUp},       {"right", KeyRight},   {"down", KeyDown}};
  if (name.empty()) return -1;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  if (std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    if (name.size() == 1) return name[0]; // the digit key
    const long code = std::strtol(name.c_str(), nullptr, 10);
    return code < KeyCount && name.size() <= 3 ? static_cast<int>(code) : -1;
  }
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& n : names)
    if (lower == n.name) return n.key;
  return -1;
}

bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* keys, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string frameText, keyText, action, extra;
    if (!(words >> frameText)) continue; // blank or comment
    const auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    char* end = nullptr;
    const long frame = std::strtol(frameText.c_str(), &end, 10);
    if (*end || frame < 0 || frame > 100000000) return fail("bad frame number '" + frameText + "'");
    if (!(words >> keyText >> action) || (words >> extra)) return fail("expected: <frame> <key> down|up|press");
    const int key = KeyFromName(keyText);
    if (key < 0) return fail("unknown key '" + keyText + "'");
    const int f = static_cast<int>(frame);
    if (action == "down" || action == "press") keys->push_back({f, key, true});
    if (action == "up") keys->push_back({f, key, false});
    else if (action == "press") keys->push_back({f + 1, key, false});
    else if (action != "down") return fail("unknown action '" + action + "'");
  }
  return true;
}

//------------------------------------------------------------------------------
// Test game folders
//------------------------------------------------------------------------------
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadFileBytes(const std::string& path, std::string* bytes) {
  std::stringstream ss;
  if (path == "-") {
    ss << std::cin.rdbuf();
  } else {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": " + std::strerror(errno ? errno : EIO);
    // Opening a folder succeeds; reading it does not.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path + ": " + std::strerror(EISDIR);
    ss << in.rdbuf();
    if (in.bad()) return path + ": " + std::strerror(errno ? errno : EIO);
  }
  *bytes = ss.str();
  return "";
}

std::string DefaultScoresPath() { return std::string(CF_GAME_DIR) + "/scores.txt"; }

std::string DefaultScoresText() { return ReadWholeFile(DefaultScoresPath()); }

std::string ScoresBelowAnyScore() {
  std::string s;
  for (int i = 0; i < 15; ++i) s += "-1\r\nOLD\r\n";
  return s;
}

bool OpenHeadlessTestDisplay() {
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  const bool opened = OpenDisplay(1024, 768, 32, 60, 0) != NullObject;
  SetAutoCenterImages(1);
  return opened;
}

namespace {

// gfx/ and sound/ linked to the built game's, and "scores.txt" written when
// given; "" when done, else what went wrong.
std::string FillGameFolder(const fs::path& folder, const std::optional<std::string>& scores) {
  std::error_code ec;
  for (const char* sub : {"gfx", "sound"}) {
    const fs::path target = fs::path(CF_GAME_DIR) / sub;
    fs::create_directory_symlink(target, folder / sub, ec);
    if (ec) return (folder / sub).string() + ": " + ec.message();
  }
  if (!scores) return "";
  const fs::path file = folder / "scores.txt";
  std::ofstream out(file, std::ios::binary);
  out << *scores;
  out.close();
  if (!out) return file.string() + ": " + std::strerror(errno ? errno : EIO);
  return "";
}

} // namespace

std::string MakeTestGameFolder(const std::string& name, const std::optional<std::string>& scores) {
  const fs::path folder = fs::path(CF_BINARY_DIR) / "test-games" / name;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  FillGameFolder(folder, scores);
  return folder.string();
}

namespace {

// A run stopped by Ctrl-C or kill still takes its folder with it. A signal
// handler may only call async-signal-safe functions, so what it removes is
// spelled out beforehand: the two links, scores.txt and the folder itself.
struct FolderToRemove {
  char entries[3][4096];
  char folder[4096];
  volatile std::sig_atomic_t armed;
};
FolderToRemove folderToRemove;

const int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveFolderAndStop(int signal) {
  if (folderToRemove.armed) {
    for (const char* entry : folderToRemove.entries) unlink(entry);
    rmdir(folderToRemove.folder);
  }
  // The signal stays blocked until this handler returns; it is then taken
  // again, as if never caught, so the caller sees what stopped the run.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, nullptr);
  raise(signal);
}

void RemoveOnSignal(const std::string& folder) {
  folderToRemove.armed = 0;
  const char* names[3] = {"/gfx", "/sound", "/scores.txt"};
  for (int i = 0; i < 3; ++i)
    std::snprintf(folderToRemove.entries[i], sizeof folderToRemove.entries[i], "%s%s", folder.c_str(), names[i]);
  std::snprintf(folderToRemove.folder, sizeof folderToRemove.folder, "%s", folder.c_str());
  folderToRemove.armed = 1;
  struct sigaction remove {};
  remove.sa_handler = RemoveFolderAndStop;
  // One stop at a time: a second signal waits until the first has cleaned up.
  sigemptyset(&remove.sa_mask);
  for (int signal : StopSignals) sigaddset(&remove.sa_mask, signal);
  for (int signal : StopSignals) {
    // A signal the caller ignores stays ignored: under nohup the closing
    // terminal's SIGHUP, in a shell script's background job Ctrl-C's SIGINT,
    // are not meant for this run.
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaction(signal, &remove, nullptr);
  }
}

} // namespace

RunGameFolder::RunGameFolder(const std::string& tool, const std::optional<std::string>& scores) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tool + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make a game folder " + pattern + ": " + std::strerror(errno);
    return;
  }
  path_ = pattern;
  error_ = FillGameFolder(path_, scores);
  if (!error_.empty()) {
    error_ = "cannot make the game folder: " + error_;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
    return;
  }
  RemoveOnSignal(path_);
}

void RunGameFolder::Keep() {
  keep_ = true;
  folderToRemove.armed = 0;
}

RunGameFolder::~RunGameFolder() {
  if (path_.empty() || keep_) return;
  folderToRemove.armed = 0;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

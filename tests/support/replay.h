// The replay runner: runs GameMain on the headless backend from a key script
// and reports how the run ended, the final game state as text and, when
// asked, PNG screenshots of chosen frames.
//
// Key script (text form, one event per line, '#' starts a comment):
//     <frame> <key> down|up|press
// <frame> is the number of frames shown before the event is delivered (0: at
// the first message pump); <key> is a virtual-key code or a name: Enter,
// Escape, Space, Backspace, Left, Up, Right, Down, A..Z, 0..9. "press" is a
// down at <frame> and an up at <frame> + 1.
//
// State dump: one "name value..." line per variable of the Game state, e.g.
//     score 1200
//     ship.gearDown 0 1 0 0 0 0 0 0 0 0
// floats printed with 9 significant digits, strings in double quotes with
// bytes outside 32..126 (and " and \) written as \xHH.
#pragma once
#include "game/state.h"
#include "platform/headless.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ReplayOptions {
  std::string folder;             // the game runs with this as its working directory
  std::vector<ScriptedKey> keys;  // scripted key events
  int maxFrames = 0;              // stop after this many shown frames; 0: until the program ends
  // The OpenGL program instead of the software-rendered one, drawing into a
  // window of SDL's offscreen video driver (no X server, nothing on screen);
  // clock, keys and sound stay headless.
  bool openGL = false;
  bool draw = true;               // false: nothing is drawn (fast replays of game logic)
  // Called after every shown frame, with the running game (nullptr if none);
  // it may call HeadlessPressKey. Throwing ReplayStop ends the run there.
  std::function<void(int frame, const Game* game)> observer;
  std::vector<int> screenshotFrames; // frames to save as PNG
  // Files are <prefix><frame, 5 digits>.png; a relative prefix counts from
  // the game's folder, so callers pass an absolute one.
  std::string screenshotPrefix;
};

// Thrown by an observer to stop a run early (the state is dumped first).
struct ReplayStop {};

struct ReplayResult {
  bool ended = false;      // the program ended (EndProgram or RaiseFatalError)
  int exitCode = 0;        // 0 or -1 when ended
  std::string message;     // the fatal error's message
  int framesShown = 0;
  std::string stateDump;   // DumpGameState of the game as the run stopped; empty if none ran
  std::vector<std::string> screenshots; // files written
  std::string error;       // anything else that went wrong (empty when fine)
  bool noOpenGL = false;   // openGL was asked for but the display fell back to software
};

ReplayResult RunReplay(const ReplayOptions& options);

// Parses the text key script; on a bad line returns false and says why.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* keys, std::string* error);
// A key name or number to its virtual-key code; -1 when unknown.
int KeyFromName(const std::string& name);

std::string DumpGameState(const Game& game);

// Makes (afresh) a game folder for a test under the build folder: gfx/ and
// sound/ link to the built game's folders, and "scores.txt" gets `scores`
// (no file at all when nullopt). Returns the folder's path.
std::string MakeTestGameFolder(const std::string& name, const std::optional<std::string>& scores);
// A game folder of one run's own, for tools that may run side by side: made
// like MakeTestGameFolder, but under the system's temporary folder ($TMPDIR,
// else /tmp) with a name no other run has, and removed with all it holds
// when this goes (or when Ctrl-C or kill stops the process), unless kept.
// A stop signal that the process started with ignored (SIGHUP under nohup)
// stays ignored.
class RunGameFolder {
 public:
  // `tool` starts the folder's name. On failure Path() is "" and Error() says why.
  RunGameFolder(const std::string& tool, const std::optional<std::string>& scores);
  ~RunGameFolder();
  RunGameFolder(const RunGameFolder&) = delete;
  RunGameFolder& operator=(const RunGameFolder&) = delete;
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }
  void Keep();

 private:
  std::string path_, error_;
  bool keep_ = false;
};

// The "scores.txt" that the build put into the game folder ("" if none).
std::string DefaultScoresText();
// Where that file is.
std::string DefaultScoresPath();
// A whole file's bytes ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);
// A whole file's bytes into *bytes ('-': standard input); "" when read, else
// "<path>: <the system's reason>".
std::string ReadFileBytes(const std::string& path, std::string* bytes);
// A "scores.txt" of fifteen entries of -1, so any new score lands on top.
std::string ScoresBelowAnyScore();
// For unit tests of single steps: the headless backend, fresh platform state
// and an open software-rendered display with centred pictures. False when
// the display did not open.
bool OpenHeadlessTestDisplay();

// Writes 0xAARRGGBB pixels as an RGB PNG file.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height);
// Reads a PNG file as 0xAARRGGBB pixels; false when it cannot.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height);
// A PNG of one flat grey, written a row at a time: a few KB of file and one
// row of memory to make, however large it says it is (decompression bombs).
bool WriteFlatPng(const std::string& path, int width, int height);

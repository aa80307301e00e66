// replay_runner: runs the game headless from a key script and writes how the
// run ended, the final game state and chosen screenshots.
#include "platform/runtime_internal.h"
#include "tests/support/replay.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

const char* const Usage = R"(usage: replay_runner [options]

Runs the game on the headless backend (virtual clock, no window, no sound
device) and reports how the run ended.

options:
  --folder DIR     run in DIR (it needs gfx/, sound/ and scores.txt);
                   default: a fresh test folder linked to the built game
  --scores FILE    with the default folder: use FILE as scores.txt
                   (--no-scores: no scores.txt at all)
  --script FILE    key script (see below); '-' reads standard input
  --frames N       stop after N shown frames (default 36000; 0: until the end)
  --shot N[,N...]  save the shown frames N as PNG files
  --shot-prefix P  screenshot files are P<frame, 5 digits>.png (default shot-)
  --dump FILE      write the final game state there (default: standard output)
  --gl             run the OpenGL program instead of the software one

key script, one event per line ('#' starts a comment):
  <frame> <key> down|up|press
    frame  the number of frames shown before the event is delivered
           (0: at the first message pump of the run)
    key    Enter Escape Space Backspace Left Up Right Down, A..Z, 0..9,
           or a virtual-key code of two or three digits
    press  down at <frame>, up at <frame> + 1
  example:  10 Enter press
            40 Left down
            70 Left up

output (standard error), one line each:
  ended 1|0        whether the program ended (EndProgram or a fatal error)
  exit CODE        0 or -1 when it ended
  message TEXT     the fatal error's message
  frames N         frames shown
  error TEXT       anything that went wrong in the runner
state dump: one "name value..." line per game variable, e.g.
  score 1200
  ship.gearDown 0 1 0 0 0 0 0 0 0 0
  scores.highName "ANNA" "" ...
floats with 9 significant digits; strings quoted, with bytes outside 32..126,
'"' and '\' written as \xHH.
exit status: 0 when the run finished (ended or reached --frames), 2 on bad
arguments or a runner error.
)";

bool ReadText(const std::string& path, std::string* text) {
  std::stringstream ss;
  if (path == "-") {
    ss << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    ss << in.rdbuf();
  }
  *text = ss.str();
  return true;
}

bool ParseFrames(const std::string& list, std::vector<int>* frames) {
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) {
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || n < 1) return false;
    frames->push_back(static_cast<int>(n));
  }
  return true;
}

struct Arguments {
  ReplayOptions options;
  std::string scoresFile, dumpFile;
  bool noScores = false;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "replay_runner: %s\n\n%s", why.c_str(), Usage);
  return 2;
}

// Returns -1 when the arguments are fine, else the exit status.
int ParseArguments(int argc, char** argv, Arguments* args) {
  ReplayOptions& o = args->options;
  o.maxFrames = 36000;
  o.screenshotPrefix = "shot-";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == "--gl") { o.openGL = true; continue; }
    if (a == "--no-scores") { args->noScores = true; continue; }
    if (!hasValue) return Fail("missing value or unknown option: " + a);
    ++i;
    if (a == "--folder") o.folder = value;
    else if (a == "--scores") args->scoresFile = value;
    else if (a == "--dump") args->dumpFile = value;
    else if (a == "--shot-prefix") o.screenshotPrefix = value;
    else if (a == "--frames") o.maxFrames = std::atoi(value.c_str());
    else if (a == "--shot") {
      if (!ParseFrames(value, &o.screenshotFrames)) return Fail("bad frame list: " + value);
    } else if (a == "--script") {
      std::string text, error;
      if (!ReadText(value, &text)) return Fail("cannot read " + value);
      if (!ParseKeyScript(text, &o.keys, &error)) return Fail(value + ": " + error);
    } else {
      return Fail("unknown option: " + a);
    }
  }
  return -1;
}

// The default folder: a fresh copy of the game's scores in a linked folder.
bool PrepareFolder(Arguments* args) {
  if (!args->options.folder.empty()) return true;
  std::optional<std::string> scores = DefaultScoresText();
  if (args->noScores) scores.reset();
  else if (!args->scoresFile.empty() && !ReadText(args->scoresFile, &*scores)) return false;
  args->options.folder = MakeTestGameFolder("replay_runner", scores);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  Arguments args;
  const int status = ParseArguments(argc, argv, &args);
  if (status >= 0) return status;
  if (!PrepareFolder(&args)) return Fail("cannot read " + args.scoresFile);

  const ReplayResult r = RunReplay(args.options);
  std::fprintf(stderr, "ended %d\nexit %d\nmessage %s\nframes %d\n", r.ended ? 1 : 0, r.exitCode,
               TerminalText(r.message).c_str(), r.framesShown);
  for (const std::string& shot : r.screenshots) std::fprintf(stderr, "screenshot %s\n", shot.c_str());
  if (!r.error.empty()) std::fprintf(stderr, "error %s\n", r.error.c_str());

  if (args.dumpFile.empty()) {
    std::fputs(r.stateDump.c_str(), stdout);
  } else {
    std::ofstream out(args.dumpFile, std::ios::binary);
    out << r.stateDump;
  }
  return r.error.empty() ? 0 : 2;
}

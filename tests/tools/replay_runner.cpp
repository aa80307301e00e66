// replay_runner: runs the game headless from a key script and writes how the
// run ended, the final game state and chosen screenshots.
#include "platform/runtime_internal.h"
#include "tests/support/replay.h"
#include "tools/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

const char* const Usage = R"(usage: replay_runner [options]

Runs the game on the headless backend (virtual clock, no window, no sound
device) and reports how the run ended.

options:
  --folder DIR     run in DIR (it needs gfx/, sound/ and scores.txt; the
                   game may write its scores.txt there);
                   default: a new folder of this run's own under $TMPDIR
                   (else /tmp), linked to the built game, removed at the end
  --keep-folder    keep that folder and say where it is
  --scores FILE    with the default folder: use FILE as scores.txt
  --no-scores      with the default folder: no scores.txt at all
  --script FILE    key script (see below); '-' reads standard input
  --frames N       stop after N shown frames (default 36000; 0: until the end)
  --shot N[,N...]  save the shown frames N as PNG files
  --shot-prefix P  screenshot files are P<frame, 5 digits>.png (default shot-)
  --dump FILE      write the final game state there (default: standard output)
  --gl             run the OpenGL program instead of the software one; it
                   draws through SDL's offscreen video driver (EGL, no X
                   server needed) and is refused when OpenGL cannot be had
  --help           this text
Paths count from the working directory replay_runner was started in.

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
  screenshot FILE  each screenshot written
  folder DIR       the game folder, with --keep-folder
  error TEXT       anything that went wrong in the runner
state dump: one "name value..." line per game variable, e.g.
  score 1200
  ship.gearDown 0 1 0 0 0 0 0 0 0 0
  scores.highName "ANNA" "" ...
floats with 9 significant digits; strings quoted, with bytes outside 32..126,
'"' and '\' written as \xHH.

exit status:
  0  the run finished: the program ended by itself, or --frames was reached
  1  the runner failed during the run: a screenshot or the dump could not be
     written, or a --shot frame was never shown
  2  bad arguments or a path that cannot be used (nothing was run), or --gl
     where OpenGL cannot be had
  3  the game ended in a fatal error (ended 1, exit -1 and its message)
)";

// The upper bound for --frames and for each --shot frame.
constexpr int MaxFrames = 100000000;

// Each comma-separated item must be an integer from 1 to MaxFrames; duplicates are kept. getline
// yields no empty last item for "10,20,", so a trailing comma is checked on its own. *frames
// changes only when the whole list is good.
std::string ReadFrameList(const std::string& list, std::vector<int>* frames) {
  std::stringstream ss(list);
  std::string item;
  std::vector<int> read;
  while (std::getline(ss, item, ',')) {
    int n = 0;
    const std::string wrong = ReadInteger(item, 1, MaxFrames, &n);
    if (!wrong.empty()) return "'" + item + "': " + wrong;
    read.push_back(n);
  }
  // read.empty() is tested first, so back() is never called on an empty list.
  if (read.empty() || list.back() == ',') return "expected frame numbers separated by commas";
  *frames = read;
  return "";
}

// Deleter for the dump file's unique_ptr. main releases the pointer before an explicit fclose, so
// the close's result can be checked.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Arguments {
  ReplayOptions options;
  std::string scoresFile, dumpFile, scriptFile;
  bool noScores = false, keepFolder = false;
};

// Reads and checks everything before the game runs; -1 when it may run,
// else the exit status.
int ReadArguments(int argc, char** argv, CommandLine& line, Arguments* args) {
  ReplayOptions& o = args->options;
  // Set before parsing, so --frames overrides it.
  o.maxFrames = 36000;
  std::string prefix = "shot-";
  line.Option("--folder", TakePath(&o.folder));
  line.Flag("--keep-folder", &args->keepFolder);
  line.Option("--scores", TakePath(&args->scoresFile));
  line.Flag("--no-scores", &args->noScores);
  line.Option("--script", TakeText(&args->scriptFile));
  line.Option("--frames", TakeInteger(0, MaxFrames, &o.maxFrames));
  line.Option("--shot", [&](const std::string& v) { return ReadFrameList(v, &o.screenshotFrames); });
  line.Option("--shot-prefix", TakeText(&prefix));
  line.Option("--dump", TakePath(&args->dumpFile));
  line.Flag("--gl", &o.openGL);
  int status = 0;
  // A nonzero status means the parse stopped, either with an error or after --help.
  if (!line.Parse(argc, argv, &status)) return status;
  if (!line.Positional().empty()) return line.UsageError("unexpected argument " + line.Positional()[0]);

  // The scores and keep options only shape the folder this runner makes itself.
  if (!o.folder.empty() && (!args->scoresFile.empty() || args->noScores || args->keepFolder))
    return line.UsageError("--scores, --no-scores and --keep-folder are for the default folder, not --folder");
  if (!args->scoresFile.empty() && args->noScores) return line.UsageError("--scores and --no-scores together");
  if (!o.folder.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.folder, ec))
      return line.UsageError("--folder " + PathError(o.folder, ec ? ec.value() : ENOTDIR));
  }
  if (!args->scriptFile.empty()) {
    std::string text, error;
    const std::string wrong = ReadFileBytes(args->scriptFile, &text);
    if (!wrong.empty()) return line.UsageError("--script " + wrong);
    if (!ParseKeyScript(text, &o.keys, &error)) return line.UsageError("--script " + args->scriptFile + ": " + error);
  }
  // With --frames 0 the run has no last frame, so any shot frame is accepted.
  for (int shot : o.screenshotFrames)
    if (o.maxFrames > 0 && shot > o.maxFrames)
      return line.UsageError("--shot " + std::to_string(shot) + ": after the last frame (--frames " +
                             std::to_string(o.maxFrames) + ")");
  // Absolute, since the game runs in its own folder; the folder the files go
  // into is checked now rather than after a long run.
  if (prefix.empty() || prefix.back() == '/') prefix += "shot-";
  const std::string wrong = ReadPath(prefix, &o.screenshotPrefix);
  if (!wrong.empty()) return line.UsageError("--shot-prefix " + prefix + ": " + wrong);
  if (!o.screenshotFrames.empty()) {
    // The prefix has been made absolute by ReadPath, so its parent is a real folder. That folder
    // needs write and search permission, checked only when screenshots are wanted.
    const std::string into = std::filesystem::path(o.screenshotPrefix).parent_path().string();
    if (access(into.c_str(), W_OK | X_OK) != 0) return line.UsageError("--shot-prefix " + PathError(into, errno));
  }
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  CommandLine line("replay_runner", Usage);
  Arguments args;
  const int status = ReadArguments(argc, argv, line, &args);
  // ReadArguments returns -1 when the run may go ahead; any value of 0 or more is the exit status.
  if (status >= 0) return status;

  std::unique_ptr<RunGameFolder> own;
  if (args.options.folder.empty()) {
    // nullopt, from --no-scores, gives a folder with no scores.txt at all.
    std::optional<std::string> scores;
    if (!args.noScores) {
      scores.emplace();
      const std::string file = args.scoresFile.empty() ? DefaultScoresPath() : args.scoresFile;
      const std::string wrong = ReadFileBytes(file, &*scores);
      // The message blames the build when the default file is missing, and the argument when
      // --scores was given.
      if (!wrong.empty())
        return args.scoresFile.empty()
                   ? line.Error("the built game has no readable scores.txt (a build makes it): " + wrong, ExitUsage)
                   : line.UsageError("--scores " + wrong);
    }
    // own removes the folder when main returns, including early returns below, unless Keep was
    // called.
    own = std::make_unique<RunGameFolder>("replay_runner", scores);
    if (own->Path().empty()) return line.Error(own->Error(), ExitUsage);
    if (args.keepFolder) own->Keep();
    args.options.folder = own->Path();
  }
  // Opened now: a dump that cannot be written is known before the run.
  std::unique_ptr<std::FILE, FileCloser> dump;
  if (!args.dumpFile.empty()) {
    dump.reset(std::fopen(args.dumpFile.c_str(), "wb"));
    if (!dump) return line.UsageError("--dump " + PathError(args.dumpFile, errno));
  }

  const ReplayResult r = RunReplay(args.options);
  // A refused --gl ends with status 2 and prints none of the usual lines.
  if (r.noOpenGL) {
    std::fprintf(stderr, "replay_runner: --gl: no OpenGL here (SDL's offscreen video driver gave none); "
                         "without --gl the software renderer draws\n");
    return ExitUsage;
  }
  std::fprintf(stderr, "ended %d\nexit %d\nmessage %s\nframes %d\n", r.ended ? 1 : 0, r.exitCode,
               TerminalText(r.message).c_str(), r.framesShown);
  for (const std::string& shot : r.screenshots) std::fprintf(stderr, "screenshot %s\n", shot.c_str());
  if (args.keepFolder) std::fprintf(stderr, "folder %s\n", args.options.folder.c_str());
  std::string error = r.error;
  // A shot frame after the last shown frame was never saved; this is possible only when the run
  // ended before --frames.
  for (int shot : args.options.screenshotFrames)
    if (shot > r.framesShown)
      error += "frame " + std::to_string(shot) + " to save was never shown; ";

  if (!dump) {
    std::fputs(r.stateDump.c_str(), stdout);
  } else {
    // errno is saved straight after fwrite, because fclose may change it. If the write succeeded
    // but fclose failed, the fclose errno is reported instead.
    const bool written = std::fwrite(r.stateDump.data(), 1, r.stateDump.size(), dump.get()) == r.stateDump.size();
    const int writeError = errno;
    if (std::fclose(dump.release()) != 0 || !written)
      error += "dump not written: " + PathError(args.dumpFile, written ? errno : writeError) + "; ";
  }
  if (!error.empty()) std::fprintf(stderr, "error %s\n", error.c_str());

  // A fatal game error gives status 3 even when the runner also failed.
  if (r.ended && r.exitCode != 0) return ExitGameFatal;
  return error.empty() ? ExitDone : ExitFailed;
}

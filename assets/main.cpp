// cf_assetgen: writes every picture and sound of the game, and the first
// scores.txt if none exists, into a game folder.
#include "assets/generate.h"
#include "tools/command_line.h"

#include <cstdio>
#include <exception>

namespace {

// Built at run time because the stage list is appended from StageNames, so the help text follows
// the stage table.
std::string MakeUsage() {
  std::string usage = R"(usage: cf_assetgen [--only STAGE] GAME_DIR

Writes every picture (GAME_DIR/gfx/) and sound (GAME_DIR/sound/) of the game,
and the first scores.txt when GAME_DIR has none; a scores.txt that exists is
never replaced. GAME_DIR (made if missing; relative to the working directory)
is what the build's game folder is made from. The same bytes every run.

options:
  --only STAGE  write only that stage's files; stages:
               )";
  for (const std::string& s : StageNames()) usage += " " + s;
  usage += R"(
  --help        this text

Set CF_ASSETGEN_TIMES=1 to print how long each stage took.

exit status:
  0  every file was written
  1  some file could not be written (each is named on standard error)
  2  bad arguments, or GAME_DIR cannot be made
)";
  return usage;
}

} // namespace

int main(int argc, char** argv) {
  const std::string usage = MakeUsage();
  CommandLine line("cf_assetgen", usage);
  std::string only;
  // The callback stores a known stage name and returns an empty string; for anything else it
  // returns a message.
  line.Option("--only", [&](const std::string& stage) {
    for (const std::string& s : StageNames())
      if (s == stage) {
        only = stage;
        return std::string();
      }
    return std::string("no such stage");
  });
  int status = 0;
  // When Parse returns false, main exits with the status Parse filled in.
  if (!line.Parse(argc, argv, &status)) return status;
  if (line.Positional().size() != 1) return line.UsageError("expected one GAME_DIR");
  std::string gameDir;
  // ReadPath and MakeWritableFolder each return an empty string on success and a reason otherwise,
  // which becomes a usage error.
  const std::string wrong = ReadPath(line.Positional()[0], &gameDir);
  if (!wrong.empty()) return line.UsageError(line.Positional()[0] + ": " + wrong);
  const std::string unusable = MakeWritableFolder(gameDir);
  if (!unusable.empty()) return line.UsageError(unusable);
  // Exceptions thrown while generating, such as a folder that cannot be created, become an error
  // message and the failure status.
  try {
    return Generate(gameDir, only) ? ExitDone : ExitFailed;
  } catch (const std::exception& e) {
    return line.Error(e.what(), ExitFailed);
  }
}

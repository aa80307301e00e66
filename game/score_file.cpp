// "scores.txt": fifteen entries of two lines each, the score and the name.
//
// Reading is forgiving by design: whatever the file holds turns into some
// table without an error, since only a missing file stops the game. Writing
// does not truncate the old file in place: the new table goes to a temporary
// file that replaces the old one in a single rename, so a full disk or a
// crash mid-write leaves the old table intact. Only a folder that takes no
// temporary file has the file rewritten in place, one game's save at a time:
// a table that would not fit leaves the old one, but a failure once the write
// has begun can leave the new table, and the player still sees the write
// error.
#include "game/high_scores.h"

#include "platform/runtime.h"
#include "platform/streams.h"

namespace {

const char* const ScoreFilePath = "scores.txt";

void CreateTablesOnce(HighScoreTable& table) {
  if (table.created) return;
  table = HighScoreTable{};
  table.created = true;
}

// The end test stands only before a block: inside one, lines past the end of
// the file read as empty, giving entries of 0 with empty names.
void ReadBlocks(HighScoreTable& table, TByteStream stream) {
  while (AtEndOfStream(stream) == 0) {
    for (int i = 0; i < ScoreRows; ++i) {
      table.highScore[i] = StringToInt(ReadTextLine(stream));
      table.highName[i] = ReadTextLine(stream);
    }
  }
}

} // namespace

// The game's texts are Latin-1; the runtime shows them in UTF-8 on a terminal.
const char* const ScoreReadFailed = "L\xE4skiks meni! :^(";
const char* const ScoreWriteFailed = "No nyt t\xE4\xE4 homma meni kyll\xE4 aivan l\xE4skiks.";

bool ReadScoresFrom(HighScoreTable& table, const String& path) {
  CreateTablesOnce(table);
  const TByteStream stream = OpenForReading(path);
  if (stream == NullObject) return false;
  ReadBlocks(table, stream);
  CloseByteStream(stream);
  return true;
}

void ReadScoreFile(Game& game) {
  if (!ReadScoresFrom(game.scores, ScoreFilePath)) RaiseFatalError(ScoreReadFailed);
}

std::string ScoreFileBytes(const HighScoreTable& table) {
  std::string bytes;
  for (int i = 0; i < ScoreRows; ++i) {
    bytes += IntToString(table.highScore[i]);
    bytes += "\r\n";
    bytes += table.highName[i];
    bytes += "\r\n";
  }
  return bytes;
}

void WriteScoreFile(const HighScoreTable& table) {
  if (!ReplaceFileAtomically(ScoreFilePath, ScoreFileBytes(table))) RaiseFatalError(ScoreWriteFailed);
}

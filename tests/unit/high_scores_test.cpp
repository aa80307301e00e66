// The high-score file and table: reading damaged and odd files, the insertion
// rule, the exact bytes written, and writes that must never lose the old file.
#include "game/high_scores.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Entry = std::pair<int, std::string>;

// A fresh, empty folder per test, removed afterwards.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in the writable buffer and creates the folder, so path_ names a
  // new folder that is unique to this test.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "cf_scores_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs the game's own steps inside the folder, so "scores.txt" lands there.
class InFolder {
 public:
  // Changes the working directory for the whole process, and the destructor restores it. The
  // game's bare "scores.txt" then resolves inside the test folder.
  explicit InFolder(const std::string& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Binary mode, so the bytes go through exactly as given, including CR, NUL and high bytes.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// directory_iterator lists entries in no set order. Callers therefore compare only single-entry
// lists or counts.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The given entries, then entries of 0 with empty names up to fifteen.
std::vector<Entry> Entries(std::vector<Entry> given) {
  // Pads with {0, ""} up to ScoreRows, matching a zeroed table row.
  given.resize(ScoreRows, Entry{0, ""});
  return given;
}

// Reads only the ScoreRows visible rows. The scratch slot at index ScoreRows is left out.
std::vector<Entry> TableEntries(const HighScoreTable& t) {
  std::vector<Entry> out;
  for (int i = 0; i < ScoreRows; ++i) out.emplace_back(t.highScore[i], t.highName[i]);
  return out;
}

// Marking the table created keeps the first read from zeroing it, as
// FirstReadCreatesZeroTablesAndKeepsThemForAnEmptyFile shows for an uncreated table.
HighScoreTable TableOf(const std::vector<Entry>& entries) {
  HighScoreTable t;
  t.created = true;
  for (int i = 0; i < ScoreRows; ++i) {
    t.highScore[i] = entries[i].first;
    t.highName[i] = entries[i].second;
  }
  return t;
}

// Fifteen distinct entries, as a game writes them.
std::vector<Entry> SampleEntries() {
  std::vector<Entry> e;
  // Scores run 1500, 1400, … down to 100, with names PILOT0 to PILOT14.
  for (int i = 0; i < ScoreRows; ++i) e.emplace_back(1500 - 100 * i, "PILOT" + std::to_string(i));
  return e;
}

// Each entry becomes two lines, the score then the name, each followed by `end`.
std::string Lines(const std::vector<Entry>& entries, const std::string& end = "\r\n") {
  std::string s;
  for (const Entry& e : entries) s += std::to_string(e.first) + end + e.second + end;
  return s;
}

//------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<Entry> expected;
};

// The table holds these before every read, so that a read that reads nothing shows.
const std::vector<Entry> Before = Entries({{77, "OLD"}, {66, "OLDER"}});

// A file is read in blocks of thirty lines: a score line then a name line for each of the fifteen
// entries. A new block starts over at entry 0 and zeroes entries it does not reach. The expected
// values show the number rules: "$1F" is hex 31, "%101" is binary 5, trailing junk is ignored
// ("12AB" gives 12), and leading blanks are skipped. Overflow wraps modulo 2³², so 99999999999 −
// 23 × 4294967296 = 1215752191.
std::vector<ReadCase> ReadCases() {
  const std::vector<Entry> sample = SampleEntries();
  std::string withoutLastEnd = Lines(sample);
  withoutLastEnd.resize(withoutLastEnd.size() - 2);
  std::string thirtyTwo = Lines(sample) + "4242\r\nNEXT\r\n";
  const std::string huge(1 << 20, 'H');
  return {
      {"thirty CR LF lines", Lines(sample), sample},
      {"no CR LF after the last line", withoutLastEnd, sample},
      {"LF-only lines", Lines(sample, "\n"), sample},
      {"fewer lines: missing entries are 0, an odd last line has no name",
       "500\r\nBOB\r\n42\r\n", Entries({{500, "BOB"}, {42, ""}})},
      {"empty file reads no block", "", Before},
      {"one more CR LF starts a second, empty block", Lines(sample) + "\r\n", Entries({})},
      {"thirty-two lines: the second block makes lines 31 and 32 entry 0", thirtyTwo,
       Entries({{4242, "NEXT"}})},
      {"score lines",
       "1200\r\na\r\n  -40\r\nb\r\n+7\r\nc\r\n$1F\r\nd\r\n%101\r\ne\r\n12AB\r\nf\r\n- 5\r\ng\r\n"
       "ABC\r\nh\r\n\r\ni\r\n$\r\nj\r\n\t\v 9\r\nk\r\n",
       Entries({{1200, "a"}, {-40, "b"}, {7, "c"}, {31, "d"}, {5, "e"}, {12, "f"}, {0, "g"},
                {0, "h"}, {0, "i"}, {0, "j"}, {9, "k"}})},
      {"CR bytes inside a line are dropped", "1\r2\r3\r\nA\rB\r\r\n", Entries({{123, "AB"}})},
      {"a NUL byte ends a line", std::string("5\0NAME\r\n", 8), Entries({{5, "NAME"}})},
      {"Latin-1 name bytes", "10\r\n\xE4\xF6\xFF\x80\r\n", Entries({{10, "\xE4\xF6\xFF\x80"}})},
      {"numbers that overflow wrap in 32 bits",
       "4294967296\r\na\r\n2147483648\r\nb\r\n99999999999\r\nc\r\n-2147483649\r\nd\r\n",
       Entries({{0, "a"}, {INT_MIN, "b"}, {1215752191, "c"}, {INT_MAX, "d"}})},
      {"a huge name line", "3\r\n" + huge + "\r\n", Entries({{3, huge}})},
      {"only a NUL byte", std::string(1, '\0'), Entries({})},
  };
}

TEST(ScoreFileReading, ReadsEveryFileAsTheRulesSay) {
  TempFolder folder;
  // Every case rewrites the same file and starts from the Before table, so an empty read keeps OLD
  // and OLDER visible.
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("scores.txt");
    WriteBytes(path, c.bytes);
    HighScoreTable table = TableOf(Before);
    ASSERT_TRUE(ReadScoresFrom(table, path));
    EXPECT_EQ(TableEntries(table), c.expected);
  }
}

TEST(ScoreFileReading, FirstReadCreatesZeroTablesAndKeepsThemForAnEmptyFile) {
  TempFolder folder;
  WriteBytes(folder.File("scores.txt"), "");
  // Not marked created, so the first read must zero every row, including the stray 99, even though
  // the file gives it no entries.
  HighScoreTable table;
  table.highScore[3] = 99; // left over from nowhere: creation must zero it
  ASSERT_TRUE(ReadScoresFrom(table, folder.File("scores.txt")));
  EXPECT_TRUE(table.created);
  EXPECT_EQ(TableEntries(table), Entries({}));
}

TEST(ScoreFileReading, DamagedFilesNeverCrash) {
  TempFolder folder;
  // A fixed seed makes the 200 random files, each of 0 to 599 bytes, the same on every run.
  std::srand(1234);
  for (int n = 0; n < 200; ++n) {
    std::string bytes(static_cast<std::size_t>(std::rand() % 600), '\0');
    for (char& b : bytes) b = static_cast<char>(std::rand() & 0xFF);
    WriteBytes(folder.File("scores.txt"), bytes);
    HighScoreTable table;
    ASSERT_TRUE(ReadScoresFrom(table, folder.File("scores.txt")));
    // Whatever the bytes, reading its own output back gives the same table.
    WriteBytes(folder.File("again.txt"), ScoreFileBytes(table));
    HighScoreTable again;
    ASSERT_TRUE(ReadScoresFrom(again, folder.File("again.txt")));
    ASSERT_EQ(TableEntries(again), TableEntries(table));
  }
}

// Under the headless backend a fatal error surfaces as a thrown ProgramEnded carrying the exit
// code and message.
class FatalErrors : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessBackend(); }
  TempFolder folder;
};

TEST_F(FatalErrors, MissingFileEndsTheProgramWithTheReadMessage) {
  InFolder inside(folder.Path());
  Game game;
  try {
    ReadScoreFile(game);
    FAIL() << "a missing scores.txt must end the program";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, -1);
    // The message is compared byte for byte, including its Latin-1 byte.
    EXPECT_EQ(ended.message, "L\xE4skiks meni! :^(");
  }
}

TEST_F(FatalErrors, FolderInPlaceOfTheFileIsAMissingFile) {
  InFolder inside(folder.Path());
  // A folder named scores.txt cannot be read as the file, and must end the program the same way.
  fs::create_directory("scores.txt");
  Game game;
  EXPECT_THROW(ReadScoreFile(game), ProgramEnded);
}

//------------------------------------------------------------------------------
// Insertion
//------------------------------------------------------------------------------
// The reference: the new entry placed at `slot`, the rest moved down, fifteen kept.
std::vector<Entry> InsertedAt(std::vector<Entry> table, int slot, const Entry& entry) {
  // Slot ScoreRows means "not placed", so the visible rows stay unchanged. Otherwise the insert
  // pushes the last row off.
  if (slot >= ScoreRows) return table;
  table.insert(table.begin() + slot, entry);
  table.resize(ScoreRows);
  return table;
}

// 900, 800, 800, 500, then eleven 100s named E to O, which fill fifteen rows.
std::vector<Entry> Hundreds() {
  std::vector<Entry> t = {{900, "A"}, {800, "B"}, {800, "C"}, {500, "D"}};
  for (char c = 'E'; t.size() < ScoreRows; ++c) t.emplace_back(100, std::string(1, c));
  return t;
}

std::vector<Entry> Unsorted() {
  std::vector<Entry> t = {{100, "A"}, {50, "B"}, {200, "C"}};
  for (char c = 'D'; t.size() < ScoreRows; ++c) t.emplace_back(10, std::string(1, c));
  return t;
}

struct InsertCase {
  const char* what;
  std::vector<Entry> table;
  int score;
  int slot;
};

// The cases fix one rule. Slot 0 is taken when the score is at least the top entry. Otherwise the
// slot is the first row the score strictly beats, or ScoreRows if there is none. For example, 800
// does not beat the two 800s and lands at 3, above 500.
TEST(InsertScore, PlacesByTheTablesOwnOrder) {
  const std::vector<InsertCase> cases = {
      {"above everything: the last 100 drops out", Hundreds(), 1000, 0},
      {"equal to the top goes above it", Hundreds(), 900, 0},
      {"other ties go below", Hundreds(), 800, 3},
      {"between entries", Hundreds(), 600, 3},
      {"above the fifteenth", Hundreds(), 101, 4},
      {"equal to the fifteenth does not place", Hundreds(), 100, 15},
      {"below everything does not place", Hundreds(), 50, 15},
      {"negative scores compare signed", Hundreds(), -5, 15},
      {"zeros: a zero goes on top", Entries({}), 0, 0},
      {"unsorted: 150 beats the first", Unsorted(), 150, 0},
      {"unsorted: 70 beats the second", Unsorted(), 70, 1},
      {"unsorted: 20 goes below the first lower entry", Unsorted(), 20, 3},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.what);
    HighScoreTable table = TableOf(c.table);
    InsertScore(table, c.score, "NEW");
    EXPECT_EQ(table.insertSlot, c.slot);
    EXPECT_EQ(TableEntries(table), InsertedAt(c.table, c.slot, {c.score, "NEW"}));
    if (c.slot == ScoreRows) {
      // A score that does not place is still stored in the sixteenth, hidden row.
      EXPECT_EQ(table.highScore[15], c.score); // kept aside, never drawn or written
      EXPECT_EQ(table.highName[15], "NEW");
    }
  }
}

TEST(InsertScore, LeftoversOfEarlierGamesDoNotLeakIn) {
  HighScoreTable table = TableOf(Hundreds());
  // A miss fills the scratch tables. The later inserts must match the reference built from the
  // untouched Hundreds table.
  InsertScore(table, 50, "MISS");  // fills the scratch tables
  InsertScore(table, 850, "ONE");  // slot 1
  InsertScore(table, 5000, "TOP"); // slot 0: scratch slot 0 is stale until overwritten
  std::vector<Entry> expected = InsertedAt(Hundreds(), 1, {850, "ONE"});
  expected = InsertedAt(expected, 0, {5000, "TOP"});
  EXPECT_EQ(TableEntries(table), expected);
}

//------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------
TEST(ScoreFileWriting, BytesAreCrLfLinesOneBytePerCharacter) {
  // Each score is written as decimal text with CRLF, and each name is written byte for byte. An
  // empty name gives an empty line, and the padded rows write "0\r\n\r\n".
  HighScoreTable table = TableOf(Entries({{1200, "ANNA"}, {-5, ""}, {7, "\xE4 B"}}));
  std::string expected = "1200\r\nANNA\r\n-5\r\n\r\n7\r\n\xE4 B\r\n";
  for (int i = 3; i < ScoreRows; ++i) expected += "0\r\n\r\n";
  EXPECT_EQ(ScoreFileBytes(table), expected);
}

TEST(ScoreFileWriting, WrittenFileReadsBackIntoTheSameTable) {
  TempFolder folder;
  // The extreme scores and the control and high name bytes must survive a real write and read
  // round trip.
  HighScoreTable table = TableOf(Entries({{INT_MIN, "\x01\xFFZ"}, {INT_MAX, "X Y"}, {0, ""}}));
  ASSERT_TRUE(ReplaceFileAtomically(folder.File("scores.txt"), ScoreFileBytes(table)));
  HighScoreTable back;
  ASSERT_TRUE(ReadScoresFrom(back, folder.File("scores.txt")));
  EXPECT_EQ(TableEntries(back), TableEntries(table));
}

TEST(AtomicReplace, ReplacesTheFileAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.File("scores.txt");
  WriteBytes(path, "old");
  // Permissions set to 0640 must survive the replace. Only scores.txt may remain, with no
  // temporary file beside it.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(ReplaceFileAtomically(path, "new contents"));
  EXPECT_EQ(ReadBytes(path), "new contents");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scores.txt"});
}

TEST(AtomicReplace, CreatesAMissingFile) {
  TempFolder folder;
  ASSERT_TRUE(ReplaceFileAtomically(folder.File("scores.txt"), "first"));
  EXPECT_EQ(ReadBytes(folder.File("scores.txt")), "first");
}

TEST(AtomicReplace, FailuresLeaveTheOldFileAndNoLeftovers) {
  TempFolder folder;
  const std::string old = folder.File("scores.txt");
  WriteBytes(old, "keep me");
  WriteBytes(folder.File("plainfile"), "x");
  fs::create_directory(folder.File("taken"));
  WriteBytes(folder.File("taken/inside"), "x");
  // Three ways the final write can fail. None may touch the old scores.txt or the contents of
  // "taken".
  const std::vector<std::pair<const char*, std::string>> targets = {
      {"folder does not exist", folder.File("missing/scores.txt")},
      {"folder is a file", folder.File("plainfile/scores.txt")},
      {"target is a non-empty folder", folder.File("taken")},
  };
  for (const auto& [what, target] : targets) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(ReplaceFileAtomically(target, "new"));
  }
  EXPECT_EQ(ReadBytes(old), "keep me");
  EXPECT_TRUE(fs::is_directory(folder.File("taken")));
  EXPECT_EQ(FolderEntries(folder.File("taken")), std::vector<std::string>{"inside"});
  // Three entries are expected: scores.txt, plainfile and taken. A fourth would be a leftover
  // temporary file.
  EXPECT_EQ(FolderEntries(folder.Path()).size(), 3u) << "a temporary file was left behind";
}

// A full disk, simulated by a file-size limit (which binds root too).
TEST(AtomicReplace, WriteFailingMidwayLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder.File("scores.txt");
  WriteBytes(path, "keep me");
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it turns
  // the 4096-byte write, far past the 16-byte limit, into a plain write error.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool replaced = ReplaceFileAtomically(path, std::string(4096, 'x'));
  // The limit and the handler are restored before any check, so a failing expectation cannot leave
  // later tests under the 16-byte cap.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadBytes(path), "keep me");
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scores.txt"});
}

TEST_F(FatalErrors, SaveScoresWritesTheNewTable) {
  InFolder inside(folder.Path());
  // Starts from the Hundreds table on disk. A score of 850 lands at slot 1, and the file must
  // equal that table in CRLF lines.
  WriteBytes("scores.txt", Lines(Hundreds()));
  Game game;
  ReadScoreFile(game);
  game.score = 850;
  game.scores.playerName = "ACE";
  SaveScores(game);
  EXPECT_EQ(ReadBytes("scores.txt"), Lines(InsertedAt(Hundreds(), 1, {850, "ACE"})));
}

TEST_F(FatalErrors, SaveScoresThatCannotWriteEndsWithTheWriteMessage) {
  InFolder inside(folder.Path());
  // A non-empty folder named scores.txt cannot be replaced by a file, so the write must fail.
  fs::create_directory("scores.txt");
  WriteBytes("scores.txt/keep", "x");
  Game game;
  // Marked created, as if the table had been read.
  game.scores.created = true;
  try {
    SaveScores(game);
    FAIL() << "a failed write must end the program";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, -1);
    EXPECT_EQ(ended.message, "No nyt t\xE4\xE4 homma meni kyll\xE4 aivan l\xE4skiks.");
  }
  // Only the folder may remain in the working directory, with no temporary file left behind.
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"scores.txt"});
}

} // namespace

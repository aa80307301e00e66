// Byte streams: the line rules of reading, CR LF on writing, the end test.
#include "platform/runtime.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class StreamsTest : public testing::Test {
protected:
  void SetUp() override {
    ModuleInit();
    char pattern[] = "/tmp/cf_streams_XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/scores.txt";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  void WriteBytes(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string ReadBytes() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every line until AtEndOfStream, as the score reader loops.
  std::vector<std::string> ReadAllLines() {
    const TByteStream s = OpenForReading(path_);
    EXPECT_NE(s, NullObject);
    std::vector<std::string> lines;
    while (!AtEndOfStream(s) && lines.size() < 1000) lines.push_back(ReadTextLine(s));
    CloseByteStream(s);
    return lines;
  }
  std::string folder_, path_;
};

TEST_F(StreamsTest, ReadsLinesByTheLineRules) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"1200\r\nANNA\r\n", Lines{"1200", "ANNA"}},
      {"1200\r\nANNA", Lines{"1200", "ANNA"}},       // no CR LF after the last line
      {"1200\nANNA\n", Lines{"1200", "ANNA"}},       // LF alone ends a line
      {"A\rB\r\rC\r\n", Lines{"ABC"}},               // CR dropped anywhere
      {std::string("AB\0CD\n", 6), Lines{"AB", "CD"}}, // NUL ends a line
      {"\r\n\r\n", Lines{"", ""}},
      {"\n", Lines{""}},
      {"x", Lines{"x"}},
      {"", Lines{}},                                // at the end before anything is read
      {"\xE4\xFF\x80\r\n", Lines{"\xE4\xFF\x80"}},  // Latin-1 bytes unchanged
  };
  for (const auto& c : cases) {
    WriteBytes(c.bytes);
    EXPECT_EQ(ReadAllLines(), c.lines) << testing::PrintToString(c.bytes);
  }
}

// Lines around the sizes at which reading changes gear, with CR bytes spread
// through them, each followed by a short line that must still read whole.
TEST_F(StreamsTest, LongLinesReadByteForByte) {
  std::string bytes;
  std::vector<std::string> expected;
  for (const std::size_t length : {4095u, 4096u, 4097u, 1u << 20, (1u << 20) + 4097, 3u << 20}) {
    std::string line(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
      line[i] = static_cast<char>('A' + i % 26);
      bytes += line[i];
      if (i % 999 == 998) bytes += '\r';
    }
    expected.push_back(line);
    bytes += "\r\nNEXT\r\n";
    expected.push_back("NEXT");
  }
  bytes.pop_back(); // the last line ends at the end of the file
  bytes.pop_back();
  WriteBytes(bytes);
  const std::vector<std::string> lines = ReadAllLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(lines[i] == expected[i]) << "line " << i << ": " << lines[i].size() << " bytes, not " << expected[i].size();
}

TEST_F(StreamsTest, ALineReadAtTheEndIsEmpty) {
  WriteBytes("5\r\n");
  const TByteStream s = OpenForReading(path_);
  EXPECT_EQ(ReadTextLine(s), "5");
  EXPECT_EQ(AtEndOfStream(s), 1);
  EXPECT_EQ(ReadTextLine(s), "");
  EXPECT_EQ(ReadTextLine(s), "");
  CloseByteStream(s);
}

TEST_F(StreamsTest, WritesLinesWithCrLfByteForByte) {
  const TByteStream s = OpenForWriting(path_);
  ASSERT_NE(s, NullObject);
  EXPECT_EQ(WriteTextLine(s, "1200"), 1);
  EXPECT_EQ(WriteTextLine(s, ""), 1);
  EXPECT_EQ(WriteTextLine(s, "\xE4X"), 1);
  CloseByteStream(s);
  EXPECT_EQ(ReadBytes(), "1200\r\n\r\n\xE4X\r\n");
}

TEST_F(StreamsTest, OpeningForWritingTruncates) {
  WriteBytes("old content that is longer\r\n");
  const TByteStream s = OpenForWriting(path_);
  WriteTextLine(s, "new");
  CloseByteStream(s);
  EXPECT_EQ(ReadBytes(), "new\r\n");
}

TEST_F(StreamsTest, FailedOpensGiveNullObject) {
  EXPECT_EQ(OpenForReading(folder_ + "/missing.txt"), NullObject);
  EXPECT_EQ(OpenForReading(folder_), NullObject); // a folder is no file
  EXPECT_EQ(OpenForWriting(folder_ + "/no/such/folder.txt"), NullObject);
  EXPECT_EQ(OpenForWriting(folder_), NullObject);
}

TEST_F(StreamsTest, NullAndClosedStreamsAreHarmless) {
  for (const TByteStream s : {NullObject, 12345}) {
    EXPECT_EQ(AtEndOfStream(s), 1);
    EXPECT_EQ(ReadTextLine(s), "");
    EXPECT_EQ(WriteTextLine(s, "x"), 0);
    CloseByteStream(s);
  }
  WriteBytes("a\n");
  const TByteStream s = OpenForReading(path_);
  CloseByteStream(s);
  EXPECT_EQ(ReadTextLine(s), "");
  EXPECT_EQ(WriteTextLine(s, "x"), 0); // a reading stream never writes
}

TEST_F(StreamsTest, EndIsTheSizeAtOpenAndAShrunkFileStillEnds) {
  WriteBytes("1\r\n2\r\n");
  const TByteStream s = OpenForReading(path_);
  // Growing the file after opening does not move the end.
  std::ofstream(path_, std::ios::binary | std::ios::app) << "3\r\n";
  EXPECT_EQ(ReadTextLine(s), "1");
  EXPECT_EQ(ReadTextLine(s), "2");
  EXPECT_EQ(AtEndOfStream(s), 1);
  CloseByteStream(s);

  WriteBytes("1\r\n2\r\n3\r\n");
  const TByteStream t = OpenForReading(path_);
  ASSERT_EQ(truncate(path_.c_str(), 2), 0);
  int lines = 0;
  while (!AtEndOfStream(t) && lines < 100) ReadTextLine(t), ++lines;
  EXPECT_LT(lines, 100) << "a reader loop on a shrunk file must end";
  CloseByteStream(t);
}

} // namespace

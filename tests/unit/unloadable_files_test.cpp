// A game file that cannot be loaded gives NullObject and the game goes on;
// standard error gets one line naming the file and why, and only the first
// time that file fails, since every world loads all its files again.
#include "platform/audio.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/replay.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/audio_fixtures.h"
#include "tests/unit/picture_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every fixture in this file goes into this one folder, so each case needs its own file name; only
// whole.png, written by Png, is reused and overwritten.
std::string Folder() { return ProcessTempFolder("cf_unloadable_files"); }

std::string Write(const std::string& name, const Bytes& bytes) { return WriteFixtureFile(Folder(), name, bytes); }

// Reads the whole file back as raw bytes; it is only used on a file written just before.
Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The start of a file that was whole.
Bytes FirstBytes(Bytes bytes, std::size_t count) {
  // Shrinking keeps the first `count` bytes: FirstBytes of a 100-byte file with 60 keeps bytes 0
  // to 59.
  bytes.resize(count);
  return bytes;
}
// Odd sizes round down: 101 bytes keep 50.
Bytes FirstHalf(const Bytes& bytes) { return FirstBytes(bytes, bytes.size() / 2); }

// WriteFlatPng only writes to a path, so the picture is made as whole.png and read back; Write
// then stores those bytes under the case's own name. A failed fixture aborts the run rather than
// leaving a case that tests nothing.
Bytes Png(int width, int height) {
  const std::string path = Folder() + "/whole.png";
  if (!WriteFlatPng(path, width, height)) std::abort();
  return Read(path);
}

// Opening a FIFO for reading with a plain open waits until a writer appears; this case expects the
// refusal "not a regular file".
std::string Fifo(const std::string& name) {
  const std::string path = Folder() + "/" + name;
  if (mkfifo(path.c_str(), 0600) != 0) std::abort();
  return path;
}

std::string SubFolder(const std::string& name) { return MakeFixtureFolder(Folder(), name); }

// Reading through this link to /dev/zero never reaches an end of file; the case expects "not a
// regular file".
std::string Link(const std::string& name, const char* target) {
  const std::string path = Folder() + "/" + name;
  if (symlink(target, path.c_str()) != 0) std::abort();
  return path;
}

// The table asks for 100LL << 20 = 104,857,600 bytes behind the PNG signature and 1LL << 30 =
// 1,073,741,824 bytes behind "RIFF".
std::string Sparse(const std::string& name, const Bytes& head, long long bytes) {
  return WriteSparseFixture(Folder(), name, head, bytes);
}

// Chooses which of the two loaders a case goes through.
enum class Loader { Picture, Sound };

// A refusal is the loader returning NullObject: pictures are loaded with ImageFlagsAuto, sounds
// with flags 0.
bool Refused(Loader loader, const std::string& path) {
  return loader == Loader::Picture ? ImageFromFile(path, ImageFlagsAuto) == NullObject
                                   : AudioClipFromFile(path, 0) == NullObject;
}

// Every case is loaded twice: the first load must print exactly its one line, the second nothing
// at all.
TEST(UnloadableFiles, EachIsToldOnceWithItsReason) {
  UseHeadlessBackend();
  ModuleInit();
  // 400 samples of the constant 1000, enough for a short, whole WAV that FirstHalf then cuts.
  const std::vector<std::int16_t> tone(400, 1000);
  // "missing" also covers a path whose parent folder is absent and one whose parent is a regular
  // file; "too large" covers both a file's byte count and a picture's dimensions, 8192 x 8192 or
  // 5000 wide.
  const struct {
    Loader loader;
    std::string path;
    // Exactly the text that must follow "cannot load <path>: ".
    const char* reason;
  } cases[] = {
      {Loader::Picture, Folder() + "/missing.png", "missing"},
      {Loader::Picture, Folder() + "/gfx/misc/startup.png", "missing"}, // its folder is gone too
      {Loader::Picture, Write("file", {}) + "/under_a_file.png", "missing"},
      {Loader::Picture, SubFolder("folder.png"), "not a regular file"},
      {Loader::Picture, Fifo("fifo.png"), "not a regular file"},
      {Loader::Picture, Link("zero.jpg", "/dev/zero"), "not a regular file"},
      {Loader::Picture, Sparse("big.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 100LL << 20), "too large"},
      {Loader::Picture, Write("huge.png", Png(8192, 8192)), "too large"},
      {Loader::Picture, Write("wide.jpg", picture_fixtures::Jpeg(5000, 8, 1, false, false)), "too large"},
      {Loader::Picture, Write("cut.png", FirstHalf(Png(64, 64))), "damaged"},
      {Loader::Picture, Write("cut.jpg", FirstHalf(picture_fixtures::Jpeg(64, 64, 3, false, true))), "damaged"},
      {Loader::Picture, Write("text.png", {'h', 'e', 'l', 'l', 'o'}), "damaged"},
      {Loader::Picture, Write("empty.jpg", {}), "damaged"},
      {Loader::Sound, Folder() + "/missing.wav", "missing"},
      {Loader::Sound, SubFolder("folder.ogg"), "not a regular file"},
      {Loader::Sound, Fifo("fifo.ogg"), "not a regular file"},
      {Loader::Sound, Sparse("big.wav", {'R', 'I', 'F', 'F'}, 1LL << 30), "too large"},
      {Loader::Sound, Write("cut.wav", FirstHalf(audio_fixtures::Wav16(tone, 1, 22050))), "damaged"},
      {Loader::Sound, Write("cut.ogg", FirstBytes(audio_fixtures::OggSine(441, 44100), 60)), "damaged"},
      {Loader::Sound, Write("text.ogg", {'h', 'e', 'l', 'l', 'o'}), "damaged"},
  };
  for (const auto& c : cases) {
    // Each capture covers one load, so a message printed by the wrong load cannot pass.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Refused(c.loader, c.path)) << c.path;
    // The whole capture must equal one line, newline included, so an extra line or a warning from
    // a decoder also fails.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot load " + c.path + ": " + c.reason + "\n");
    // The second load of the same path.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Refused(c.loader, c.path)) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path << " told a second time";
  }
}

// The same four formats, whole, must load and print nothing.
TEST(UnloadableFiles, GoodFilesSayNothing) {
  UseHeadlessBackend();
  ModuleInit();
  const std::string png = Write("good.png", Png(16, 8));
  const std::string jpeg = Write("good.jpg", picture_fixtures::Jpeg(16, 8, 3, false, true));
  const std::string wav = Write("good.wav", audio_fixtures::Wav16(std::vector<std::int16_t>(400, 1000), 1, 22050));
  const std::string ogg = Write("good.ogg", audio_fixtures::OggSine(441, 44100));
  // One capture spans all four loads, so any message from any of them fails the test.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Refused(Loader::Picture, png));
  EXPECT_FALSE(Refused(Loader::Picture, jpeg));
  EXPECT_FALSE(Refused(Loader::Sound, wav));
  EXPECT_FALSE(Refused(Loader::Sound, ogg));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace

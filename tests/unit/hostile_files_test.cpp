// Hostile files through the picture, sound and stream loaders: FIFOs, links
// to devices, folders, decompression bombs, headers that lie. Each must come
// back as "cannot be opened" at once and without the process growing; every
// case runs in a child of its own with a watchdog, so a hang fails the case
// instead of blocking the run.
#include "platform/audio.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "platform/streams.h"
#include "tests/support/replay.h"
#include "tests/unit/audio_fixtures.h"
#include "tests/unit/picture_fixtures.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Folder() { return ProcessTempFolder("cf_hostile_files"); }

std::string Write(const std::string& name, const Bytes& bytes) { return WriteFixtureFile(Folder(), name, bytes); }

std::string FlatPng(const std::string& name, int width, int height) {
  const std::string path = Folder() + "/" + name;
  if (!WriteFlatPng(path, width, height)) std::abort();
  return path;
}

// A flat grey JPEG, progressive if asked.
Bytes GreyJpeg(int width, int height, bool progressive) {
  return picture_fixtures::Jpeg(width, height, 1, progressive, false);
}

// The same JPEG with the size in its frame header changed: a tiny file that
// declares a huge picture.
Bytes WithDeclaredSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      return jpeg;
    }
  }
  std::abort();
}

void MendChecksum(Bytes& ogg, std::size_t at) {
  ogg_page page;
  page.header = &ogg[at];
  page.header_len = 27 + ogg[at + 26];
  page.body = &ogg[at + std::size_t(page.header_len)];
  page.body_len = 0;
  for (int s = 0; s < ogg[at + 26]; ++s) page.body_len += ogg[at + 27 + std::size_t(s)];
  ogg_page_checksum_set(&page);
}

// An Ogg Vorbis file of 441 frames whose last page claims `frames`: its one
// audio page is followed by a copy of itself with the claim as position.
Bytes OggClaiming(std::int64_t frames) {
  Bytes ogg = audio_fixtures::OggSine(441, 44100);
  std::size_t last = 0;
  for (std::size_t at = 0; at + 27 <= ogg.size();) {
    last = at;
    std::size_t body = 0;
    for (std::size_t s = 0; s < ogg[at + 26]; ++s) body += ogg[at + 27 + s];
    at += 27 + ogg[at + 26] + body;
  }
  Bytes copy(ogg.begin() + long(last), ogg.end());
  ogg[last + 5] &= std::uint8_t(~4); // no longer the end of the stream
  MendChecksum(ogg, last);
  for (int i = 0; i < 8; ++i) copy[6 + std::size_t(i)] = std::uint8_t(frames >> (8 * i));
  copy[18] = std::uint8_t(copy[18] + 1); // the next page number
  MendChecksum(copy, 0);
  ogg.insert(ogg.end(), copy.begin(), copy.end());
  return ogg;
}

std::string Link(const std::string& name, const char* target) {
  const std::string path = Folder() + "/" + name;
  if (symlink(target, path.c_str()) != 0) std::abort();
  return path;
}

std::string Fifo(const std::string& name) {
  const std::string path = Folder() + "/" + name;
  if (mkfifo(path.c_str(), 0600) != 0) std::abort();
  return path;
}

std::string SubFolder(const std::string& name) { return MakeFixtureFolder(Folder(), name); }

std::string Sparse(const std::string& name, const Bytes& head, long long bytes) {
  return WriteSparseFixture(Folder(), name, head, bytes);
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  return -1;
}

enum class Loader { Picture, Stream, Sound };

struct Outcome {
  bool finished = false; // false: killed by the watchdog or crashed
  bool refused = false;  // NullObject
  long growthKb = 0;     // peak resident memory above the start
};

// Loads `path` in a child process that the watchdog ends after a few seconds.
Outcome LoadInChild(Loader loader, const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(10);
    UseHeadlessBackend();
    ModuleInit();
    // Peak resident memory counts from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    bool refused = false;
    switch (loader) {
    case Loader::Picture: refused = ImageFromFile(path, ImageFlagsAuto) == NullObject; break;
    case Loader::Stream: refused = OpenForReading(path) == NullObject; break;
    case Loader::Sound: {
      // Playing is where a song's length turns into memory.
      const TAudioClip clip = AudioClipFromFile(path, 0);
      refused = clip == NullObject;
      PlayClip(clip, NullObject);
      break;
    }
    }
    Outcome result{true, refused, StatusKb("VmHWM:") - before};
    if (write(pipeEnds[1], &result, sizeof result) != sizeof result) _exit(2);
    _exit(0);
  }
  close(pipeEnds[1]);
  Outcome result;
  if (read(pipeEnds[0], &result, sizeof result) != sizeof result) result = Outcome{};
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

TEST(HostileFiles, EveryLoaderRefusesAtOnceWithinBoundedMemory) {
  const struct {
    const char* what;
    Loader loader;
    std::string path;
  } cases[] = {
      {"picture: FIFO", Loader::Picture, Fifo("fifo.png")},
      {"picture: link to /dev/zero", Loader::Picture, Link("zero.png", "/dev/zero")},
      {"picture: folder", Loader::Picture, SubFolder("folder.png")},
      {"picture: 8192 x 8192 PNG of a few KB", Loader::Picture, FlatPng("bomb.png", 8192, 8192)},
      {"picture: JPEG header declaring 8000 x 8000", Loader::Picture,
       Write("huge_header.jpg", WithDeclaredSize(GreyJpeg(64, 64, false), 8000, 8000))},
      {"picture: progressive JPEG declaring 8192 x 8192", Loader::Picture,
       Write("progressive_bomb.jpg", WithDeclaredSize(GreyJpeg(64, 64, true), 8192, 8192))},
      {"picture: 100 MB file", Loader::Picture, Sparse("big.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 100LL << 20)},
      {"stream: FIFO", Loader::Stream, Fifo("scores.txt")},
      {"stream: link to /dev/zero", Loader::Stream, Link("zero_scores.txt", "/dev/zero")},
      {"stream: folder", Loader::Stream, SubFolder("folder_scores.txt")},
      {"sound: FIFO", Loader::Sound, Fifo("fifo.ogg")},
      {"sound: link to /dev/zero", Loader::Sound, Link("zero.wav", "/dev/zero")},
      {"sound: 1 GB file", Loader::Sound, Sparse("big.wav", {'R', 'I', 'F', 'F'}, 1LL << 30)},
      {"sound: Ogg of 441 frames claiming ten minutes", Loader::Sound,
       Write("long_claim.ogg", OggClaiming(48000LL * 60 * 10))},
  };
  for (const auto& c : cases) {
    const Outcome outcome = LoadInChild(c.loader, c.path);
    EXPECT_TRUE(outcome.finished) << c.what << ": hung or crashed";
    EXPECT_TRUE(outcome.refused) << c.what;
    EXPECT_LT(outcome.growthKb, 64 * 1024) << c.what;
  }
}

// Live pictures share one budget: past it a load gives NullObject, and
// releasing a picture makes room again.
TEST(HostileFiles, LivePicturesStayWithinOneBudget) {
  UseHeadlessBackend();
  ModuleInit();
  const std::string bomb = FlatPng("budget.png", 4096, 4096); // 64 MB of pixels
  const std::size_t pictureBytes = std::size_t(4096) * 4096 * 4;
  std::vector<TImage> live;
  for (std::size_t k = 0; k < MaxLivePictureBytes / pictureBytes; ++k) {
    live.push_back(ImageFromFile(bomb, 0));
    ASSERT_NE(live.back(), NullObject) << "picture " << k << " is within the budget";
  }
  EXPECT_EQ(ImageFromFile(bomb, 0), NullObject) << "one past the budget";
  const std::vector<std::uint32_t> pixels(16, 0);
  EXPECT_EQ(ImageFromPixels(4, 4, pixels.data(), 0), NullObject) << "pixels from memory count too";

  // A progressive JPEG also needs room for its coefficients while it decodes:
  // with one picture's room free, a progressive picture of that size is
  // refused where a flat PNG of the same size still fits.
  ReleaseImage(live.back());
  live.pop_back();
  const std::string progressive = Write("progressive.jpg", GreyJpeg(4096, 4096, true));
  EXPECT_EQ(ImageFromFile(progressive, 0), NullObject);
  EXPECT_NE(ImageFromFile(bomb, 0), NullObject);

  ImagesModuleInit();
  EXPECT_NE(ImageFromFile(progressive, 0), NullObject) << "an empty table has the whole budget";
}

} // namespace

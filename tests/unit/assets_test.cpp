// The generated pictures and sounds: every file the game loads is there and
// loads through the game's own loaders, and the shapes make the game
// playable as the game's collision tests see them (pads met before the
// ground, a clear start, a seamless loop); loops join without a click.
#include "assets/world_layout.h"
#include "platform/audio.h"
#include "platform/collision.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/replay.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string GameDir = CF_GAME_DIR;

std::string InGame(const std::string& rel) { return GameDir + "/" + rel; }

struct PictureFile {
  std::string path;
  int flags;
};

std::vector<PictureFile> AllPictures() {
  std::vector<PictureFile> list = {
      {"gfx/misc/startup.png", ImageFlagDynamic},   {"gfx/misc/loading.jpg", ImageFlagDynamic},
      {"gfx/misc/hud.png", ImageFlagDynamic},       {"gfx/misc/fog.jpg", ImageFlagDynamic},
      {"gfx/misc/wrench_small.png", ImageFlagDynamic}, {"gfx/misc/alienbug.png", ImageFlagDynamic},
      {"gfx/misc/alusta.png", ImageFlagDynamic},    {"gfx/misc/tavara.png", ImageFlagDynamic},
      {"gfx/misc/puhekupla.png", ImageFlagDynamic}, {"gfx/misc/cloud.png", ImageFlagMasked},
      {"gfx/misc/lieska.png", ImageFlagDynamic},    {"gfx/misc/desertstorm.png", ImageFlagDynamic},
      {"gfx/misc/levelcomplete.png", ImageFlagDynamic}, {"gfx/misc/worldcomplete.png", ImageFlagDynamic},
      {"gfx/misc/gameover.png", ImageFlagDynamic},  {"gfx/misc/endscreen.jpg", ImageFlagDynamic},
      {"gfx/misc/flare.png", ImageFlagsAuto},
      {"gfx/misc/bonus_health.png", ImageFlagDynamic}, {"gfx/misc/bonus_points.png", ImageFlagDynamic},
      {"gfx/misc/bonus_smallship.png", ImageFlagDynamic}, {"gfx/misc/bonus_turbo.png", ImageFlagDynamic},
  };
  char name[64];
  for (int k = 0; k <= 12; ++k) {
    std::snprintf(name, sizeof name, "gfx/ship1/animfile%04d.png", k);
    list.push_back({name, ImageFlagMasked});
  }
  for (int k = 1; k <= 8; ++k) list.push_back({"gfx/misc/" + std::to_string(k) + ".png", ImageFlagDynamic});
  for (int k = 1; k <= 4; ++k) list.push_back({"gfx/misc/plat" + std::to_string(k) + ".png", ImageFlagDynamic});
  for (int w = 1; w <= 3; ++w)
    for (int k = 1; k <= 4; ++k)
      list.push_back({"gfx/misc/world" + std::to_string(w) + "_" + std::to_string(k) + ".png", ImageFlagMasked});
  for (const layout::World& w : layout::Worlds)
    for (int k = 1; k <= 3; ++k) {
      const std::string dir = w.tileDir, n = std::to_string(k);
      list.push_back({dir + "peli" + n + ".png", w.tileFlags});
      list.push_back({dir + "tausta" + n + ".jpg", ImageFlagDynamic});
      list.push_back({dir + "etu" + n + ".png", w.tileFlags});
    }
  return list;
}

struct SoundFile {
  std::string path;
  int loop;
};

const std::vector<SoundFile> AllSounds = {
    {"sound/song1.ogg", 1},   {"sound/motor.wav", 1},     {"sound/motor_idle.wav", 1},
    {"sound/crash.wav", 0},   {"sound/gearin.wav", 0},    {"sound/gearout.wav", 0},
    {"sound/landing.wav", 0}, {"sound/explosion.wav", 0}, {"sound/radio.wav", 0},
    {"sound/bg_noise.wav", 1}, {"sound/rain.wav", 1},     {"sound/wind.wav", 1},
    {"sound/score1.wav", 0},  {"sound/score3.wav", 0},    {"sound/bonus.wav", 0},
    {"sound/song2.ogg", 0},   {"sound/song3.ogg", 0},     {"sound/winter_song.ogg", 1},
    {"sound/desert_song.ogg", 1}, {"sound/city_tekno.ogg", 1},
};

class AssetsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHeadlessTestDisplay());
  }
  void TearDown() override { CloseDisplay(); }

  TImage Load(const std::string& rel, int flags) {
    const TImage image = ImageFromFile(InGame(rel), flags);
    EXPECT_NE(image, NullObject) << rel;
    return image;
  }
};

TEST_F(AssetsTest, EveryPictureOfTheGameLoads) {
  for (const PictureFile& p : AllPictures()) EXPECT_NE(ImageFromFile(InGame(p.path), p.flags), NullObject) << p.path;
}

TEST_F(AssetsTest, EverySoundOfTheGameLoads) {
  for (const SoundFile& s : AllSounds) EXPECT_NE(AudioClipFromFile(InGame(s.path), s.loop), NullObject) << s.path;
}

int OpaqueCount(TImage image) {
  const ImageData* d = GetImageData(image);
  if (!d) return -1;
  return static_cast<int>(std::count_if(d->pixels.begin(), d->pixels.end(), [](std::uint32_t p) { return (p >> 24) >= 128; }));
}

// Pure black vanishes under the mask: art loaded masked must not rely on it.
TEST_F(AssetsTest, MaskedPicturesLoseNoOpaquePixel) {
  for (const PictureFile& p : AllPictures()) {
    if (p.flags != ImageFlagMasked && p.flags != ImageFlagsAuto) continue;
    const int plain = OpaqueCount(Load(p.path, 0)), masked = OpaqueCount(Load(p.path, p.flags));
    EXPECT_GT(plain, 0) << p.path;
    EXPECT_EQ(masked, plain) << p.path;
  }
}

TEST_F(AssetsTest, CityTilesCarryTheirOwnTransparency) {
  const layout::World& city = layout::Worlds[2];
  for (const char* name : {"peli1.png", "etu2.png"}) {
    const TImage image = Load(std::string(city.tileDir) + name, city.tileFlags);
    const ImageData* d = GetImageData(image);
    ASSERT_NE(d, nullptr);
    const auto clear = std::count_if(d->pixels.begin(), d->pixels.end(), [](std::uint32_t p) { return (p >> 24) == 0; });
    EXPECT_GT(clear, static_cast<long>(d->pixels.size() / 10)) << name;
    EXPECT_LT(clear, static_cast<long>(d->pixels.size())) << name;
  }
}

//------------------------------------------------------------------------------
// Geometry, per world, through the game's collision tests.
class WorldGeometry : public AssetsTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    world = &layout::Worlds[GetParam()];
    for (int k = 0; k < 3; ++k)
      tiles[k] = Load(std::string(world->tileDir) + "peli" + std::to_string(k + 1) + ".png", world->tileFlags);
    shipUp = Load("gfx/ship1/animfile0000.png", ImageFlagMasked);
    shipDown = Load("gfx/ship1/animfile0001.png", ImageFlagMasked);
    pad = Load("gfx/misc/alusta.png", ImageFlagDynamic);
  }

  // The terrain with every tile moved by `shift` and wrapped into the loop
  // as the game keeps it (-1536..2560), at terrainY; does the ship hit it?
  bool ShipHitsTerrain(TImage ship, float shift, int terrainY) const {
    for (int k = 0; k < 3; ++k) {
      float x = layout::FirstTileCentreX + k * layout::TileStep + shift;
      while (x > 2560) x -= layout::LoopWidth;
      while (x < -1536) x += layout::LoopWidth;
      if (TestPixelCollision(tiles[k], static_cast<int>(x), terrainY, 0, ship, layout::ShipX, layout::ShipY, 0)) return true;
    }
    return false;
  }

  const layout::World* world = nullptr;
  TImage tiles[3] = {}, shipUp = NullObject, shipDown = NullObject, pad = NullObject;
};

// A ship sinking straight down from its start height onto a pad, 1 px a
// frame, with the pad slid a few pixels against the terrain as wraps do: it
// meets nothing on the way, then the pad, and the ground only some pixels
// later, so a landing at a brisk sink rate still lands.
TEST_P(WorldGeometry, SinkingShipMeetsEveryPadWellBeforeTheGround) {
  std::vector<layout::PadSpot> pads = {world->base};
  pads.insert(pads.end(), std::begin(world->platforms), std::end(world->platforms));
  for (size_t i = 0; i < pads.size(); ++i)
    for (float slide : {-12.0f, 0.0f, 12.0f}) {
      const layout::PadSpot p = pads[i];
      const float shift = layout::ShipX - p.x; // brings the pad under the ship
      const int padX = layout::ShipX + static_cast<int>(slide);
      int contactAt = -1, crashAt = -1;
      for (int step = 0; step < 1000 && crashAt < 0; ++step) {
        const int terrainY = layout::StartTerrainY - step;
        if (ShipHitsTerrain(shipDown, shift, terrainY)) crashAt = step;
        const int padY = static_cast<int>(p.y + terrainY - layout::PadAbove);
        if (contactAt < 0 && TestPixelCollisionTransformed(pad, padX, padY, 0, 0, 1, 1, shipDown, layout::ShipX, layout::ShipY, 0, 0, 1, 1))
          contactAt = step;
      }
      SCOPED_TRACE("pad " + std::to_string(i) + " slide " + std::to_string(slide));
      ASSERT_GE(contactAt, 0) << "the ship never meets the pad";
      EXPECT_GT(contactAt, 0) << "the pad is not below the start height";
      ASSERT_GE(crashAt, 0) << "the ship never meets the ground";
      EXPECT_GE(crashAt - contactAt, 8) << "pad met at " << contactAt << ", ground at " << crashAt;
    }
}

// The ship starts at worldY 200 wherever the loop stands (later levels start
// with the tiles where the previous level left them).
TEST_P(WorldGeometry, ShipStartsInOpenAirAnywhereInTheLoop) {
  for (int shift = 0; shift < layout::LoopWidth; shift += 4) {
    EXPECT_FALSE(ShipHitsTerrain(shipUp, static_cast<float>(shift), layout::StartTerrainY)) << "shift " << shift;
    EXPECT_FALSE(ShipHitsTerrain(shipDown, static_cast<float>(shift), layout::StartTerrainY)) << "shift " << shift;
  }
}

// Neighbouring tiles repeat each other's pixels where they overlap, and the
// ground is solid down to each tile's bottom edge.
TEST_P(WorldGeometry, TerrainLoopJoinsSeamlessly) {
  const int seam = 2 * layout::TileOverlap;
  for (int k = 0; k < 3; ++k) {
    const ImageData* a = GetImageData(tiles[k]);
    const ImageData* b = GetImageData(tiles[(k + 1) % 3]);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, layout::TileWidth);
    ASSERT_EQ(a->height, b->height);
    int differing = 0;
    for (int y = 0; y < a->height; ++y)
      for (int i = 0; i < seam; ++i)
        differing += a->pixels[size_t(y) * a->width + (a->width - seam + i)] != b->pixels[size_t(y) * b->width + i];
    EXPECT_EQ(differing, 0) << "tile " << k + 1 << " to " << (k + 1) % 3 + 1;
    const std::uint32_t* bottom = &a->pixels[size_t(a->height - 1) * a->width];
    EXPECT_TRUE(std::all_of(bottom, bottom + a->width, [](std::uint32_t p) { return (p >> 24) == 255; }));
  }
}

// Standing on the lowest ground, the terrain still reaches the screen's
// bottom edge; the background covers the screen from the ceiling down.
TEST_P(WorldGeometry, LayersCoverTheScreenAtEveryHeight) {
  for (int k = 0; k < 3; ++k) {
    const ImageData* d = GetImageData(tiles[k]);
    ASSERT_NE(d, nullptr);
    int lowestGround = 0;
    for (int x = 0; x < d->width; ++x) {
      int y = 0;
      while (y < d->height && (d->pixels[size_t(y) * d->width + x] >> 24) < 128) ++y;
      lowestGround = std::max(lowestGround, y);
    }
    const int terrainY = layout::ShipY + 52 - (lowestGround - d->height / 2); // feet on that ground
    EXPECT_GE(terrainY + d->height / 2, 768) << "tile " << k + 1;
    const TImage back = Load(std::string(world->tileDir) + "tausta" + std::to_string(k + 1) + ".jpg", ImageFlagDynamic);
    const double half = ImageHeight(back) * 1.003 / 2;
    const double worldYHighest = -1500, worldYLowest = 1024 - terrainY;
    EXPECT_LE(512 - worldYHighest / 5 - half, 0);
    EXPECT_GE(512 - worldYLowest / 5 + half, 768);
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, WorldGeometry, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) { return std::string(layout::Worlds[info.param].name); });

//------------------------------------------------------------------------------
// Sounds, read straight from the files.
std::vector<float> ReadWav(const std::string& path, int* channels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  if (bytes.size() < 44) return out;
  *channels = static_cast<unsigned char>(bytes[22]);
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const std::int16_t v = static_cast<std::int16_t>((static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i]));
    out.push_back(v / 32768.0f);
  }
  return out;
}

std::vector<float> ReadOgg(const std::string& path, int* channels, double* seconds) {
  std::vector<float> out;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  *channels = ov_info(&vf, -1)->channels;
  *seconds = ov_time_total(&vf, -1);
  float** pcm;
  int section;
  long n;
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < *channels; ++c) out.push_back(pcm[c][i]);
  ov_clear(&vf);
  return out;
}

std::vector<float> ReadSound(const std::string& rel, int* channels, double* seconds) {
  std::vector<float> s;
  if (rel.size() > 4 && rel.substr(rel.size() - 4) == ".wav") {
    s = ReadWav(InGame(rel), channels);
    *seconds = s.size() / double(*channels) / 44100;
  } else {
    s = ReadOgg(InGame(rel), channels, seconds);
  }
  return s;
}

// Across the seam a loop steps no further than the sound itself commonly does.
TEST(AssetSounds, LoopsHaveNoStepAtTheSeam) {
  for (const SoundFile& f : AllSounds) {
    if (!f.loop) continue;
    int channels = 1;
    double seconds = 0;
    const std::vector<float> s = ReadSound(f.path, &channels, &seconds);
    ASSERT_GT(s.size(), 1000u) << f.path;
    const size_t frames = s.size() / channels;
    for (int c = 0; c < channels; ++c) {
      std::vector<float> steps;
      for (size_t i = 1; i < frames; ++i) steps.push_back(std::fabs(s[i * channels + c] - s[(i - 1) * channels + c]));
      std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
      const float common = steps[steps.size() * 99 / 100];
      const float seam = std::fabs(s[c] - s[(frames - 1) * channels + c]);
      EXPECT_LE(seam, common + 0.01f) << f.path << " channel " << c;
    }
  }
}

// One-shots start and end silent: no click when they start or run out.
TEST(AssetSounds, OneShotsHaveCleanEnds) {
  for (const SoundFile& f : AllSounds) {
    if (f.loop) continue;
    int channels = 1;
    double seconds = 0;
    const std::vector<float> s = ReadSound(f.path, &channels, &seconds);
    ASSERT_GT(s.size(), 1000u) << f.path;
    for (int c = 0; c < channels; ++c) {
      EXPECT_LT(std::fabs(s[c]), 0.02f) << f.path;
      EXPECT_LT(std::fabs(s[s.size() - channels + c]), 0.02f) << f.path;
    }
  }
}

// Mean power of one frequency over the whole sound (Goertzel).
double PowerAt(const std::vector<float>& s, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / 44100);
  double a = 0, b = 0;
  for (float v : s) {
    const double c = v + k * a - b;
    b = a;
    a = c;
  }
  return (a * a + b * b - k * a * b) / double(s.size());
}

// The customer speaks through a small radio: the voice band carries the
// sound, the deep bass and the high treble are cut away.
TEST(AssetSounds, RadioCallIsBandLimitedLikeARadio) {
  int channels = 1;
  double seconds = 0;
  const std::vector<float> s = ReadSound("sound/radio.wav", &channels, &seconds);
  ASSERT_EQ(channels, 1);
  double voice = 0;
  for (double hz : {500.0, 800.0, 1200.0, 1800.0}) voice += PowerAt(s, hz) / 4;
  EXPECT_GT(voice, 20 * PowerAt(s, 80)) << "bass";
  EXPECT_GT(voice, 20 * PowerAt(s, 8000)) << "treble";
}

// The title and world songs loop under a whole screen or level, so they are
// long enough not to tire. The jingles mark a moment and are over before the
// next song comes in: the level jingle before the next level's song, the
// game-over jingle while the player still types a name. Each comes to rest
// before its data ends, so its channel stops on silence.
TEST(AssetSounds, SongsLastLongEnoughToLoopAndJinglesAFewSeconds) {
  const struct {
    const char* path;
    double least, most; // seconds
    bool jingle;
  } songs[] = {
      {"sound/song1.ogg", 30, 90, false},       {"sound/winter_song.ogg", 30, 90, false},
      {"sound/desert_song.ogg", 30, 90, false}, {"sound/city_tekno.ogg", 30, 90, false},
      {"sound/song2.ogg", 2, 8, true},          {"sound/song3.ogg", 2, 8, true},
  };
  for (const auto& song : songs) {
    int channels = 0;
    double seconds = 0;
    const std::vector<float> s = ReadOgg(InGame(song.path), &channels, &seconds);
    ASSERT_GT(s.size(), 44100u) << song.path;
    EXPECT_GE(seconds, song.least) << song.path;
    EXPECT_LE(seconds, song.most) << song.path;
    if (!song.jingle) continue;
    const size_t last20ms = 882 * static_cast<size_t>(channels);
    float peak = 0;
    for (size_t i = s.size() - last20ms; i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    EXPECT_LT(peak, 0.01f) << song.path << ": still sounding in its last 20 ms";
  }
}

//------------------------------------------------------------------------------
// The generator itself: the first score table, never over a player's.
std::string Generator() { return std::string(CF_BINARY_DIR) + "/assets/cf_assetgen"; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int RunStage(const fs::path& dir, const std::string& stage) {
  const std::string cmd = "'" + Generator() + "' '" + dir.string() + "' --only " + stage + " >/dev/null";
  return std::system(cmd.c_str());
}

class GeneratorRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CF_BINARY_DIR) / "assets_test" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::path dir;
};

TEST_F(GeneratorRun, FirstScoresAreFifteenEntriesBestFirstInCrLfLines) {
  ASSERT_EQ(RunStage(dir, "scores"), 0);
  const std::string text = ReadAll(dir / "scores.txt");
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 30u);
  long previous = 1L << 40;
  for (size_t i = 0; i < 30; i += 2) {
    const long score = std::stol(lines[i]);
    EXPECT_EQ(std::to_string(score), lines[i]);
    EXPECT_LE(score, previous);
    previous = score;
    EXPECT_FALSE(lines[i + 1].empty());
    EXPECT_LE(lines[i + 1].size(), 7u) << "names the game's name entry could have made";
  }
}

TEST_F(GeneratorRun, NeverReplacesAPlayersScores) {
  const std::string players = "123\r\nME\r\n";
  std::ofstream(dir / "scores.txt", std::ios::binary) << players;
  ASSERT_EQ(RunStage(dir, "scores"), 0);
  EXPECT_EQ(ReadAll(dir / "scores.txt"), players);
}

TEST_F(GeneratorRun, WritesTheSameBytesEveryRun) {
  ASSERT_EQ(RunStage(dir / "a", "sprites"), 0);
  ASSERT_EQ(RunStage(dir / "b", "sprites"), 0);
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir / "a")) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path other = dir / "b" / fs::relative(e.path(), dir / "a");
    EXPECT_EQ(ReadAll(e.path()), ReadAll(other)) << e.path();
  }
  EXPECT_GT(files, 20);
}

TEST_F(GeneratorRun, RefusesAnUnknownStage) { EXPECT_NE(RunStage(dir, "nonsense"), 0); }

} // namespace

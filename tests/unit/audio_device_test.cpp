// The SDL sound device with SDL's dummy driver: the mixer then runs in SDL's
// callback thread beside the game thread. Skipped where no device opens.
#include "platform/audio.h"
#include "platform/audio_decode.h"
#include "platform/audio_songs.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tests/unit/audio_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace audio_fixtures;

namespace {

class AudioDeviceTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    UseSdlBackend();
    AudioModuleInit();
    CreateAudioChannel(); // the first audio call opens the device
    if (AudioOutputRate() == 0) GTEST_SKIP() << "no sound device could be opened";
  }
  void TearDown() override {
    AudioModuleInit();
    UseHeadlessBackend();
  }

  // Polls until the condition holds; the limit only guards against a hang.
  template <typename Condition>
  static bool WithinSeconds(double seconds, Condition condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
  }
};

TEST_F(AudioDeviceTest, BuffersStaySmall) {
  ASSERT_TRUE(WithinSeconds(5, [] { return AudioOutputBufferFrames() > 0; }));
  EXPECT_LE(AudioOutputBufferFrames() * 1000, 25 * AudioOutputRate());
}

TEST_F(AudioDeviceTest, OneShotEndsWhileTheDevicePlays) {
  TAudioClip clip = AudioClipFromFile(WriteFile("short.wav", Wav16(std::vector<std::int16_t>(2205, 900), 1, 44100)), 0);
  TAudioChannel channel = PlayClip(clip, NullObject);
  EXPECT_EQ(IsPlaybackActive(channel), 1);
  EXPECT_TRUE(WithinSeconds(5, [&] { return IsPlaybackActive(channel) == 0; }));
  TAudioChannel song = PlayClip(AudioClipFromFile(WriteFile("song.ogg", OggSine(4410, 44100, 2)), 0), NullObject);
  EXPECT_TRUE(WithinSeconds(5, [&] { return IsPlaybackActive(song) == 0; }));
  TAudioChannel looping = PlayClip(AudioClipFromFile(WriteFile("loop.wav", Wav16({1, 2, 3}, 1, 44100)), 1), NullObject);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(IsPlaybackActive(looping), 1);
}

// Clips are replaced, released and reloaded while the callback reads them;
// the sanitizers catch any sample read after it was freed.
TEST_F(AudioDeviceTest, ChurnWhileTheCallbackMixes) {
  Bytes wav = Wav16(std::vector<std::int16_t>(64, 3000), 2, 22050);
  Bytes ogg = OggSine(2205, 22050, 2);
  std::vector<TAudioChannel> channels;
  for (int i = 0; i < 12; ++i) channels.push_back(CreateAudioChannel());
  for (int round = 0; round < 400; ++round) {
    // Songs are decoded in the background while they play and get dropped.
    TAudioClip clip = round % 4 == 0 ? AudioClipFromFile(WriteFile("churn.ogg", ogg), round % 8 == 0)
                                     : AudioClipFromFile(WriteFile("churn" + std::to_string(round % 3) + ".wav", wav), round % 2);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      if ((round + int(c)) % 3 == 0) PlayClip(clip, channels[c]);
      if ((round + int(c)) % 5 == 0) StopPlayback(channels[c]);
      if ((round + int(c)) % 7 == 0) PausePlayback(channels[c]);
      if ((round + int(c)) % 11 == 0) ResumePlayback(channels[c]);
    }
    ReleaseAudioChannel(PlayClip(clip, NullObject)); // as the explosion does
    ReleaseAudioClip(clip);
    if (round % 50 == 0) {
      ReleaseAudioChannel(channels[0]);
      channels[0] = CreateAudioChannel();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }
  for (TAudioChannel channel : channels) StopPlayback(channel);
  EXPECT_TRUE(WithinSeconds(5, [&] {
    for (TAudioChannel channel : channels)
      if (IsPlaybackActive(channel)) return false;
    return true;
  }));
}

// Opens SDL's disk driver, which writes what the callback mixed into
// `file`. Gives its rate, or 0 (back on the headless backend) when it fails.
int OpenDiskDevice(const std::string& file) {
  std::remove(file.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  UseSdlBackend();
  AudioModuleInit();
  CreateAudioChannel();
  const int rate = AudioOutputRate();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (rate == 0) UseHeadlessBackend();
  return rate;
}

std::vector<std::int16_t> ReadSamples(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The tone must arrive in the file sample for sample.
TEST(AudioDiskDevice, MixedSamplesReachTheDevice) {
  const std::string file = TempFolder() + "/disk_output.raw";
  const int rate = OpenDiskDevice(file);
  if (rate == 0) GTEST_SKIP() << "SDL's disk driver did not open";
  std::vector<std::int16_t> tone;
  for (int i = 0; i < 64; ++i) tone.insert(tone.end(), {1111, -2222});
  TAudioChannel channel = PlayClip(AudioClipFromFile(WriteFile("disk.wav", Wav16(tone, 2, rate)), 1), NullObject);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  StopPlayback(channel);
  AudioModuleInit(); // closes the device, so the file is complete
  UseHeadlessBackend();
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> samples(std::size_t(rate) * 2);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
  samples.resize(std::size_t(in.gcount() / 2));
  std::size_t toneFrames = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    if (samples[i] == 1111 && samples[i + 1] == -2222) ++toneFrames;
    else EXPECT_TRUE(samples[i] == 0 && samples[i + 1] == 0) << "frame " << i / 2;
  }
  EXPECT_GT(toneFrames, 1000u);
}

// The callback decodes a song as it plays it, lap after lap of a loop: what
// reaches the device is the whole decoded song, over and over, with nothing
// lost or doubled where the ring wraps or a lap begins again.
TEST(AudioDiskDevice, SongReachesTheDeviceAsDecoded) {
  const std::string file = TempFolder() + "/disk_song.raw";
  const int rate = OpenDiskDevice(file);
  if (rate == 0) GTEST_SKIP() << "SDL's disk driver did not open";
  Bytes song = OggSine(int(kSongRingFrames) * 3 / 2, rate, 2);
  PcmSound decoded;
  ASSERT_TRUE(DecodeOggVorbis(song.data(), song.size(), decoded));
  TAudioChannel channel = PlayClip(AudioClipFromFile(WriteFile("disk_song.ogg", song), 1), NullObject);
  // Long enough for three laps and then some.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 * 7 * decoded.frames / 2 / rate + 200));
  StopPlayback(channel);
  AudioModuleInit(); // closes the device, so the file is complete
  UseHeadlessBackend();
  const std::vector<std::int16_t> samples = ReadSamples(file);
  std::size_t start = 0; // the song begins with the first frame that is not silent
  while (start + 1 < samples.size() && samples[start] == 0 && samples[start + 1] == 0) start += 2;
  std::size_t first = 0;
  while (decoded.samples[first] == 0 && decoded.samples[first + 1] == 0) first += 2;
  ASSERT_GE(start, first);
  start -= first;
  const std::size_t lap = decoded.samples.size();
  ASSERT_GE(samples.size() - start, 3 * lap) << "fewer than three laps were written";
  for (std::size_t i = 0; i < 3 * lap; ++i)
    ASSERT_EQ(samples[start + i], decoded.samples[i % lap]) << "lap " << i / lap << ", sample " << i % lap;
}

} // namespace

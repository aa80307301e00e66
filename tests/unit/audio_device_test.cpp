// The SDL sound device with SDL's dummy driver: the mixer then runs in SDL's
// callback thread beside the game thread. Skipped where no device opens.
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tests/unit/audio_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// SDL's disk driver writes what the callback mixed into a file: the tone
// must arrive there sample for sample.
TEST(AudioDiskDevice, MixedSamplesReachTheDevice) {
  const std::string file = TempFolder() + "/disk_output.raw";
  std::remove(file.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  UseSdlBackend();
  AudioModuleInit();
  CreateAudioChannel();
  const int rate = AudioOutputRate();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (rate == 0) {
    UseHeadlessBackend();
    GTEST_SKIP() << "SDL's disk driver did not open";
  }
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

} // namespace

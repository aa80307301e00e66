// The mixer's output checked sample by sample through MixAudio, and the
// command queue when no consumer runs for a long time.
#include "platform/audio.h"
#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"
#include "platform/audio_songs.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tests/unit/audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace audio_fixtures;

namespace {

class AudioMixerTest : public testing::Test {
protected:
  void SetUp() override {
    UseHeadlessBackend();
    AudioModuleInit();
  }
  void TearDown() override { AudioModuleInit(); }

  static TAudioClip Clip(const std::string& name, const std::vector<std::int16_t>& samples,
                         int channels, int rate, int loop = 0) {
    TAudioClip clip = AudioClipFromFile(WriteFile(name, Wav16(samples, channels, rate)), loop);
    EXPECT_NE(clip, NullObject) << name;
    return clip;
  }

  static std::vector<std::int16_t> Mix(int frames, int rate = 44100) {
    std::vector<std::int16_t> out(std::size_t(2 * frames), 1234); // not silence: every sample must be written
    MixAudio(out.data(), frames, rate);
    return out;
  }
};

TEST_F(AudioMixerTest, TwoTonesAddSampleBySample) {
  // A mono square wave and a stereo tone with different left and right.
  std::vector<std::int16_t> square, stereo;
  for (int i = 0; i < 600; ++i) {
    square.push_back(std::int16_t(i % 8 < 4 ? 8000 : -8000));
    stereo.push_back(std::int16_t(10 * (i % 100)));
    stereo.push_back(std::int16_t(-7 * (i % 50)));
  }
  PlayClip(Clip("square.wav", square, 1, 44100), NullObject);
  PlayClip(Clip("stereo.wav", stereo, 2, 44100), NullObject);
  // 700 frames: more than one internal block, and past both clips' end.
  std::vector<std::int16_t> out = Mix(700);
  for (int f = 0; f < 700; ++f) {
    int left = f < 600 ? square[std::size_t(f)] + stereo[std::size_t(2 * f)] : 0;
    int right = f < 600 ? square[std::size_t(f)] + stereo[std::size_t(2 * f + 1)] : 0;
    ASSERT_EQ(out[std::size_t(2 * f)], left) << "frame " << f;
    ASSERT_EQ(out[std::size_t(2 * f + 1)], right) << "frame " << f;
  }
}

TEST_F(AudioMixerTest, SumsSaturateInsteadOfWrapping) {
  const struct {
    std::int16_t a, b;
    std::int16_t expected;
  } cases[] = {
      {30000, 30000, 32767},
      {-30000, -30000, -32768},
      {32767, -32768, -1},
      {20000, 12767, 32767},
  };
  for (const auto& c : cases) {
    AudioModuleInit();
    PlayClip(Clip("a.wav", {c.a, c.a}, 1, 44100), NullObject);
    PlayClip(Clip("b.wav", {c.b, c.b}, 1, 44100), NullObject);
    std::vector<std::int16_t> out = Mix(2);
    EXPECT_EQ(out[0], c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(out[3], c.expected) << c.a << " + " << c.b;
  }
}

TEST_F(AudioMixerTest, HalfRateClipIsResampledToTwiceItsFrames) {
  // A ramp with even steps, so every in-between sample is exact.
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 300; ++i) ramp.push_back(std::int16_t((i % 37) * 100 - 1800));
  TAudioChannel channel = PlayClip(Clip("ramp.wav", ramp, 1, 22050), NullObject);
  std::vector<std::int16_t> out = Mix(601);
  for (int k = 0; k < 300; ++k) {
    int next = k + 1 < 300 ? ramp[std::size_t(k + 1)] : ramp[std::size_t(k)];
    ASSERT_EQ(out[std::size_t(4 * k)], ramp[std::size_t(k)]) << k;
    ASSERT_EQ(out[std::size_t(4 * k + 1)], ramp[std::size_t(k)]) << k;
    ASSERT_EQ(out[std::size_t(4 * k + 2)], (ramp[std::size_t(k)] + next) / 2) << k;
  }
  EXPECT_EQ(out[1200], 0); // 600 frames, then silence
  EXPECT_EQ(IsPlaybackActive(channel), 0);
}

TEST_F(AudioMixerTest, ClipAtTheDeviceRateEndsAfterItsFrames) {
  const int rates[] = {24000, 48000, 96000};
  for (int rate : rates) {
    AudioModuleInit();
    TAudioChannel channel = PlayClip(Clip("r.wav", std::vector<std::int16_t>(480, 500), 1, rate), NullObject);
    const int frames = 480 * 48000 / rate;
    Mix(frames - 1, 48000);
    EXPECT_EQ(IsPlaybackActive(channel), 1) << rate;
    Mix(1, 48000);
    EXPECT_EQ(IsPlaybackActive(channel), 0) << rate;
  }
}

TEST_F(AudioMixerTest, LoopWrapsWithoutAGap) {
  PlayClip(Clip("loop3.wav", {100, 200, 300}, 1, 44100, 1), NullObject);
  std::vector<std::int16_t> out = Mix(7);
  const std::int16_t expected[] = {100, 200, 300, 100, 200, 300, 100};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(out[std::size_t(2 * f)], expected[f]) << f;
}

TEST_F(AudioMixerTest, PausedVoiceKeepsItsPlace) {
  TAudioChannel channel = PlayClip(Clip("steps.wav", {1, 2, 3, 4, 5, 6}, 1, 44100), NullObject);
  EXPECT_EQ(Mix(2)[2], 2);
  PausePlayback(channel);
  EXPECT_EQ(Mix(3)[0], 0);
  ResumePlayback(channel);
  EXPECT_EQ(Mix(1)[0], 3);
}

TEST_F(AudioMixerTest, SongPlaysAsDecodedAndEndsAfterItsLength) {
  Bytes song = OggSine(3000, 44100, 2);
  PcmSound expected;
  ASSERT_TRUE(DecodeOggVorbis(song.data(), song.size(), expected));
  TAudioChannel channel = PlayClip(AudioClipFromFile(WriteFile("song.ogg", song), 0), NullObject);
  std::vector<std::int16_t> out = Mix(2999);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected.samples[i]) << i;
  EXPECT_EQ(IsPlaybackActive(channel), 1);
  Mix(1);
  EXPECT_EQ(IsPlaybackActive(channel), 0);
}

// A song is decoded into a small ring as it plays. Whatever the ring, its
// laps and the clock do, it must sound exactly like the same samples played
// from a WAV: through ring wraps, the restart of the decoder at each lap of a
// loop, resampling, a second channel playing the same song, and jumps of the
// clock without a device, within the first lap or over many laps.
struct StreamCase {
  const char* name;
  int rate;
  bool loop;
  int jumpMs;       // virtual time passed before anything is mixed
  int secondAfter;  // frames mixed before a second channel starts the song; 0: none
};

const StreamCase kStreamCases[] = {
    {"one-shot at the song's rate", 44100, false, 0, 0},
    {"loop at the song's rate", 44100, true, 0, 0},
    {"loop resampled up", 48000, true, 0, 0},
    {"loop resampled down", 22050, true, 0, 0},
    {"two channels, one started later", 44100, true, 0, 12345},
    {"one-shot after a jump within it", 44100, false, 300, 0},
    {"loop after a jump over many laps", 48000, true, 9000, 0},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SongStreamTest : public testing::TestWithParam<StreamCase> {
protected:
  void SetUp() override { UseHeadlessBackend(); }
  void TearDown() override { AudioModuleInit(); }

  // Mixes in uneven pieces, so pieces end anywhere in the ring and in a lap.
  static std::vector<std::int16_t> Play(const std::string& path, const StreamCase& c, int frames) {
    AudioModuleInit();
    TAudioClip clip = AudioClipFromFile(path, c.loop);
    EXPECT_NE(clip, NullObject);
    TAudioChannel channel = PlayClip(clip, NullObject);
    if (c.jumpMs > 0) {
      CurrentBackend().clock->SleepMilliseconds(std::uint32_t(c.jumpMs));
      IsPlaybackActive(channel); // the silent clock moves the mixer on here
    }
    std::vector<std::int16_t> out(std::size_t(2 * frames));
    bool second = c.secondAfter > 0;
    for (int done = 0, piece = 997; done < frames; piece = piece * 7 % 3001 + 1) {
      int n = std::min(piece, frames - done);
      if (second) n = std::min(n, c.secondAfter - done);
      MixAudio(out.data() + 2 * done, n, c.rate);
      done += n;
      if (second && done == c.secondAfter) {
        PlayClip(clip, NullObject);
        second = false;
      }
    }
    return out;
  }
};

TEST_P(SongStreamTest, SoundsLikeTheWholeSongDecoded) {
  const StreamCase& c = GetParam();
  const int songFrames = 3 * int(kSongRingFrames) / 2; // the ring wraps within each lap
  Bytes song = OggSine(songFrames, 44100, 2);
  PcmSound decoded;
  ASSERT_TRUE(DecodeOggVorbis(song.data(), song.size(), decoded));
  const int frames = int(std::int64_t(decoded.frames) * 7 / 2 * c.rate / 44100);
  std::vector<std::int16_t> streamed = Play(WriteFile("stream.ogg", song), c, frames);
  std::vector<std::int16_t> whole = Play(WriteFile("whole.wav", Wav16(decoded.samples, 2, 44100)), c, frames);
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, SongStreamTest, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(MixerQueue, ProducerAppliesTheBacklogWhenNoConsumerRuns) {
  Mixer mixer;
  const std::int16_t samples[] = {7, 7, 7, 7};
  MixerSound sound;
  sound.samples = samples;
  sound.frames = 4;
  int voice = mixer.AcquireVoice();
  ASSERT_GE(voice, 0);
  const int sends = 3 * Mixer::kQueueSize + 5;
  for (int i = 0; i < sends; ++i) {
    MixerCommand play;
    play.op = MixerOp::Play;
    play.voice = voice;
    play.generation = std::uint32_t(i + 1);
    play.sound = sound;
    mixer.Send(play);
  }
  EXPECT_EQ(mixer.CommandsSent(), std::uint64_t(sends));
  std::int16_t out[8];
  mixer.Render(out, 4, 44100);
  EXPECT_EQ(mixer.CommandsApplied(), std::uint64_t(sends));
  EXPECT_EQ(out[0], 7);
  EXPECT_TRUE(mixer.VoiceEnded(voice, std::uint32_t(sends)));
}

TEST(MixerQueue, VoicesGrowBeyondOneChunkAndAreReused) {
  Mixer mixer;
  std::vector<int> voices;
  for (int i = 0; i < 3 * Mixer::kChunkVoices; ++i) voices.push_back(mixer.AcquireVoice());
  std::sort(voices.begin(), voices.end());
  EXPECT_EQ(std::adjacent_find(voices.begin(), voices.end()), voices.end());
  mixer.FreeVoice(voices[5]);
  EXPECT_EQ(mixer.AcquireVoice(), voices[5]);
}

} // namespace

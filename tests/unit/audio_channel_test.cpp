// Channel states under the headless backend: no sound device, so the mixer
// keeps time by the virtual clock at every audio call.
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tests/unit/audio_fixtures.h"

#include <gtest/gtest.h>

using namespace audio_fixtures;

namespace {

// 4410 frames at 44.1 kHz: exactly 100 ms.
constexpr int kOneShotMs = 100;

// The fixture runs on the headless backend and builds two clips from the same tone, `oneShot`
// without looping and `loop` with it, so any difference the tests see comes only from the loop
// flag.
class AudioChannelTest : public testing::Test {
protected:
  void SetUp() override {
    UseHeadlessBackend();
    AudioModuleInit();
    // 4410 mono samples of 1000 at 44100 Hz make each clip last exactly kOneShotMs, and the
    // non-zero value is what lets Audible tell sound from silence.
    std::vector<std::int16_t> tone(4410, 1000);
    oneShot = AudioClipFromFile(WriteFile("oneshot.wav", Wav16(tone, 1, 44100)), 0);
    loop = AudioClipFromFile(WriteFile("loop.wav", Wav16(tone, 1, 44100)), 1);
    ASSERT_NE(oneShot, NullObject);
    ASSERT_NE(loop, NullObject);
  }
  // Re-initialising drops every channel and clip, so nothing still playing leaks into the next
  // test.
  void TearDown() override { AudioModuleInit(); }

  // Time moves only on this virtual clock; the mixer catches up with it at the next audio call, so
  // a Wait alone changes no channel state.
  static void Wait(int ms) { CurrentBackend().clock->SleepMilliseconds(std::uint32_t(ms)); }

  // The next buffer of sound: true when any sample is not silent.
  static bool Audible(int frames = 64) {
    // The buffer holds two samples per frame; it starts zeroed, so any non-zero sample must come
    // from a playing channel.
    std::vector<std::int16_t> out(std::size_t(2 * frames), 0);
    MixAudio(out.data(), frames, 44100);
    for (std::int16_t s : out)
      if (s != 0) return true;
    return false;
  }

  TAudioClip oneShot = NullObject;
  TAudioClip loop = NullObject;
};

enum class Do { PlayOneShot, PlayLoop, PlayNothing, Cue, Pause, Resume, Stop, Wait };

struct Step {
  Do action;
  int ms;       // Wait only
  // This is the value IsPlaybackActive must return right after the step's action, checked after
  // every step.
  int expected; // IsPlaybackActive afterwards
};

struct StateCase {
  const char* name;
  std::vector<Step> steps;
};

// Each case is replayed on a fresh module. In "paused counts as active", 50 ms plays, the 5000 ms
// paused do not count, then 49 ms leaves 1 ms of the 100, and the final 1 ms ends it.
const StateCase kStateCases[] = {
    {"never played", {{Do::Wait, 10, 0}}},
    {"one-shot ends after its length",
     {{Do::PlayOneShot, 0, 1}, {Do::Wait, kOneShotMs - 1, 1}, {Do::Wait, 1, 0}}},
    {"loop never ends", {{Do::PlayLoop, 0, 1}, {Do::Wait, 600000, 1}, {Do::Wait, 12345, 1}}},
    {"stop is immediate", {{Do::PlayLoop, 0, 1}, {Do::Stop, 0, 0}, {Do::Wait, 10, 0}}},
    {"paused counts as active and holds its place",
     {{Do::PlayOneShot, 0, 1}, {Do::Wait, 50, 1}, {Do::Pause, 0, 1}, {Do::Wait, 5000, 1},
      {Do::Resume, 0, 1}, {Do::Wait, 49, 1}, {Do::Wait, 1, 0}}},
    {"cued waits for resume",
     {{Do::Cue, 0, 1}, {Do::Wait, 5000, 1}, {Do::Resume, 0, 1}, {Do::Wait, kOneShotMs, 0}}},
    {"play again restarts from the beginning",
     {{Do::PlayOneShot, 0, 1}, {Do::Wait, 60, 1}, {Do::PlayOneShot, 0, 1}, {Do::Wait, 60, 1},
      {Do::Wait, 40, 0}}},
    {"a loop replaces a one-shot", {{Do::PlayOneShot, 0, 1}, {Do::PlayLoop, 0, 1}, {Do::Wait, 1000, 1}}},
    {"a one-shot replaces a loop", {{Do::PlayLoop, 0, 1}, {Do::PlayOneShot, 0, 1}, {Do::Wait, 100, 0}}},
    {"playing nothing silences the channel", {{Do::PlayLoop, 0, 1}, {Do::PlayNothing, 0, 0}}},
    {"stopped stays stopped", {{Do::PlayOneShot, 0, 1}, {Do::Stop, 0, 0}, {Do::Resume, 0, 0}}},
    {"pause after the end changes nothing",
     {{Do::PlayOneShot, 0, 1}, {Do::Wait, 200, 0}, {Do::Pause, 0, 0}, {Do::Resume, 0, 0}}},
    {"stop of a paused clip", {{Do::PlayLoop, 0, 1}, {Do::Pause, 0, 1}, {Do::Stop, 0, 0}}},
    {"time passes between calls, not only during them",
     {{Do::PlayOneShot, 0, 1}, {Do::Wait, 30, 1}, {Do::Wait, 30, 1}, {Do::Wait, 30, 1}, {Do::Wait, 10, 0}}},
};

TEST_F(AudioChannelTest, StateTable) {
  for (const StateCase& c : kStateCases) {
    // Init drops the previous case's clips and channels, so both clips are loaded again and a new
    // channel is taken for each case.
    AudioModuleInit();
    std::vector<std::int16_t> tone(4410, 1000);
    oneShot = AudioClipFromFile(WriteFile("oneshot.wav", Wav16(tone, 1, 44100)), 0);
    loop = AudioClipFromFile(WriteFile("loop.wav", Wav16(tone, 1, 44100)), 1);
    TAudioChannel channel = CreateAudioChannel();
    ASSERT_NE(channel, NullObject);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.action) {
      case Do::PlayOneShot: EXPECT_EQ(PlayClip(oneShot, channel), channel); break;
      case Do::PlayLoop: PlayClip(loop, channel); break;
      case Do::PlayNothing: PlayClip(NullObject, channel); break;
      // Cueing onto NullObject hands back a new channel, which then replaces `channel` for the
      // rest of the case.
      case Do::Cue: channel = CueClip(oneShot, NullObject); break;
      case Do::Pause: PausePlayback(channel); break;
      case Do::Resume: ResumePlayback(channel); break;
      case Do::Stop: StopPlayback(channel); break;
      case Do::Wait: Wait(s.ms); break;
      }
      EXPECT_EQ(IsPlaybackActive(channel), s.expected) << c.name << ", step " << i;
    }
  }
}

// `held` exists only to show that a NullObject target never reuses an idle channel the caller
// owns.
TEST_F(AudioChannelTest, NullObjectChannelPlaysOnANewChannel) {
  TAudioChannel held = CreateAudioChannel();
  TAudioChannel first = PlayClip(oneShot, NullObject);
  TAudioChannel second = PlayClip(oneShot, NullObject);
  EXPECT_NE(first, NullObject);
  EXPECT_NE(first, second);
  EXPECT_NE(first, held);
  EXPECT_EQ(IsPlaybackActive(first), 1);
  EXPECT_EQ(IsPlaybackActive(held), 0);
  Wait(kOneShotMs);
  EXPECT_EQ(IsPlaybackActive(first), 0);
  EXPECT_EQ(IsPlaybackActive(second), 0);
}

TEST_F(AudioChannelTest, CuedClipIsSilentUntilResumed) {
  TAudioChannel channel = CueClip(loop, NullObject);
  EXPECT_NE(channel, NullObject);
  EXPECT_FALSE(Audible());
  ResumePlayback(channel);
  EXPECT_TRUE(Audible());
  PausePlayback(channel);
  EXPECT_FALSE(Audible());
}

TEST_F(AudioChannelTest, CueOnAHeldChannelReplacesWhatItPlayed) {
  TAudioChannel channel = PlayClip(loop, CreateAudioChannel());
  EXPECT_EQ(CueClip(oneShot, channel), channel);
  EXPECT_EQ(IsPlaybackActive(channel), 1);
  EXPECT_FALSE(Audible());
  ResumePlayback(channel);
  EXPECT_TRUE(Audible());
}

TEST_F(AudioChannelTest, NullAndUnknownHandlesDoNothing) {
  EXPECT_EQ(IsPlaybackActive(NullObject), 0);
  StopPlayback(NullObject);
  PausePlayback(12345);
  ResumePlayback(oneShot); // a clip is not a channel
  EXPECT_EQ(IsPlaybackActive(oneShot), 0);
  // An unknown channel handle comes back unchanged and plays nothing.
  EXPECT_EQ(PlayClip(oneShot, 9999), 9999);
  EXPECT_EQ(IsPlaybackActive(9999), 0);
  ReleaseAudioChannel(NullObject);
  ReleaseAudioClip(NullObject);
  EXPECT_FALSE(Audible());
}

TEST_F(AudioChannelTest, ReleasedChannelPlaysItsOneShotToTheEnd) {
  TAudioChannel channel = PlayClip(oneShot, CreateAudioChannel());
  ReleaseAudioChannel(channel);
  // After release the handle reports inactive, although the one-shot it held keeps mixing until
  // its 100 ms are used up.
  EXPECT_EQ(IsPlaybackActive(channel), 0); // the handle is gone...
  EXPECT_TRUE(Audible());                  // ...but the sound goes on
  Wait(kOneShotMs);
  // This call exists only to give the mixer an audio call at which it can catch up with the 100 ms
  // Wait.
  EXPECT_EQ(IsPlaybackActive(CreateAudioChannel()), 0); // any audio call lets the clock move the mixer
  EXPECT_FALSE(Audible());
}

TEST_F(AudioChannelTest, ReleasedChannelStopsItsLoop) {
  TAudioChannel channel = PlayClip(loop, CreateAudioChannel());
  EXPECT_TRUE(Audible());
  ReleaseAudioChannel(channel);
  EXPECT_FALSE(Audible());
}

TEST_F(AudioChannelTest, ReleasedClipKeepsPlayingWhereItPlays) {
  TAudioChannel channel = PlayClip(loop, NullObject);
  ReleaseAudioClip(loop);
  // 13230 frames is three lengths of the 4410-frame loop, so the released clip's samples are read
  // across its wrap point twice.
  EXPECT_TRUE(Audible(4410 * 3)); // reads the samples across several wraps
  EXPECT_EQ(IsPlaybackActive(channel), 1);
  // Once released, the loop handle plays nothing, and playing it on the channel leaves that
  // channel inactive.
  EXPECT_EQ(PlayClip(loop, channel), channel); // the released handle plays nothing
  EXPECT_EQ(IsPlaybackActive(channel), 0);
}

TEST_F(AudioChannelTest, ModuleInitDropsEverything) {
  TAudioChannel channel = PlayClip(loop, NullObject);
  AudioModuleInit();
  EXPECT_EQ(IsPlaybackActive(channel), 0);
  EXPECT_FALSE(Audible());
  // Handles are numbered from 1 again after init; the stale clip handle gives channel 1 nothing to
  // play.
  EXPECT_EQ(PlayClip(loop, NullObject), 1); // handles start again and the old clip is gone
  EXPECT_EQ(IsPlaybackActive(1), 0);
}

TEST_F(AudioChannelTest, TimeCountsAcrossTheClockWrapAndLongJumps) {
  // The clock starts 16 ms before the 32-bit wrap, so the 99 ms wait crosses it and elapsed time
  // must still come out as 99.
  HeadlessSetClock(0xFFFFFFF0u);
  TAudioChannel once = PlayClip(oneShot, NullObject);
  TAudioChannel looping = PlayClip(loop, NullObject);
  Wait(kOneShotMs - 1); // the 32-bit clock wraps on the way
  EXPECT_EQ(IsPlaybackActive(once), 1);
  Wait(1);
  EXPECT_EQ(IsPlaybackActive(once), 0);
  // Two jumps of 2e9 ms each must leave the loop active and audible.
  Wait(2000000000); // weeks of virtual time in one step
  Wait(2000000000);
  EXPECT_EQ(IsPlaybackActive(looping), 1);
  EXPECT_TRUE(Audible());
}

TEST_F(AudioChannelTest, ManyChannelsAtOnce) {
  std::vector<TAudioChannel> channels;
  // Odd indices get the loop, so after 100 ms exactly the odd channels stay active, which is what
  // i % 2 expects.
  for (int i = 0; i < 300; ++i) channels.push_back(PlayClip(i % 2 ? loop : oneShot, NullObject));
  Wait(kOneShotMs);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(IsPlaybackActive(channels[std::size_t(i)]), i % 2) << i;
}

} // namespace

// Sound file decoding: good files of each layout, and damaged ones that must
// fail cleanly (the sanitizers turn any overread into a failure here).
#include "platform/audio.h"
#include "platform/audio_decode.h"
#include "platform/headless.h"
#include "tests/unit/audio_fixtures.h"

#include <gtest/gtest.h>

using namespace audio_fixtures;

namespace {

// Six interleaved samples at two channels make three frames; the extremes 32767 and -32768 show
// that samples pass through with no scaling or clipping.
TEST(AudioDecode, SixteenBitStereoKeepsSamplesAndRate) {
  Bytes file = Wav16({100, -200, 300, -400, 32767, -32768}, 2, 22050);
  PcmSound pcm;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm));
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.rate, 22050);
  EXPECT_EQ(pcm.frames, 3);
  EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{100, -200, 300, -400, 32767, -32768}));
}

// Eight-bit samples are unsigned with silence at 128, so each byte b becomes (b - 128) * 256: 0
// gives -32768, 128 gives 0 and 255 gives 127 * 256 = 32512.
TEST(AudioDecode, EightBitIsUnsignedAroundTheMiddle) {
  WavLayout l;
  l.bits = 8;
  l.rate = 11025;
  Bytes file = WavFromPayload(l, {0, 128, 255});
  PcmSound pcm;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm));
  EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{-32768, 0, 127 * 256}));
}

TEST(AudioDecode, SkipsOtherChunksWithTheirPadding) {
  // An odd-sized chunk is followed by one pad byte.
  Bytes extra;
  // The LIST chunk declares size 3 but carries 'abc' plus a pad byte, so a reader that skips only
  // the declared size would land one byte short of the data chunk.
  PutTag(extra, "LIST");
  Put32(extra, 3);
  extra.insert(extra.end(), {'a', 'b', 'c', 0});
  Bytes file = WavFromPayload(WavLayout{}, {1, 0, 2, 0}, extra);
  PcmSound pcm;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm));
  EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1, 2}));
}

TEST(AudioDecode, DropsAPartialLastFrame) {
  WavLayout l;
  l.channels = 2;
  // Two 16-bit channels make 4-byte frames, so 6 payload bytes hold one whole frame and 2 leftover
  // bytes.
  Bytes file = WavFromPayload(l, {1, 0, 2, 0, 3, 0}); // one and a half frames
  PcmSound pcm;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm));
  EXPECT_EQ(pcm.frames, 1);
}

struct BadWav {
  const char* name;
  Bytes bytes;
};

Bytes WithLayout(WavLayout l) { return WavFromPayload(l, {0, 0, 0, 0, 0, 0, 0, 0}); }

std::vector<BadWav> BadWavs() {
  // Four mono 16-bit samples give a 44-byte header (12 bytes of RIFF header, a 24-byte fmt chunk,
  // an 8-byte data chunk header) and then 8 payload bytes.
  Bytes good = Wav16({1, 2, 3, 4}, 1, 44100);
  WavLayout threeChannels, bits24, compressed, badAlign, noRate;
  threeChannels.channels = 3;
  bits24.bits = 24;
  compressed.formatTag = 2; // ADPCM
  badAlign.blockAlign = 7;
  noRate.rate = 0;
  Bytes noData(good.begin(), good.begin() + 36); // RIFF header and fmt only
  Bytes dataFirst = good;
  // Swap the order: a data chunk before any fmt chunk cannot be read.
  std::copy(good.begin() + 36, good.end(), dataFirst.begin() + 12);
  // The 16-byte data chunk from offset 36 goes to offset 12, and the 24-byte fmt chunk follows it
  // at 28; both copies read from good, so the length and RIFF size stay as they were.
  std::copy(good.begin() + 12, good.begin() + 36, dataFirst.begin() + 12 + (good.size() - 36));
  Bytes notWave = good;
  notWave[8] = 'X';
  Bytes oversized = good;
  // Byte 40 is the low byte of the data chunk's size field, turning its 8 into 255.
  oversized[40] = 0xFF; // data chunk claims more bytes than the file has
  // The truncated case cuts 3 of the 8 payload bytes while the size field still claims 8, and the
  // last case has a well-formed data chunk of size 0.
  return {
      {"empty", {}},
      {"only RIFF", {'R', 'I', 'F', 'F'}},
      {"not WAVE", notWave},
      {"three channels", WithLayout(threeChannels)},
      {"24 bit", WithLayout(bits24)},
      {"compressed", WithLayout(compressed)},
      {"wrong block align", WithLayout(badAlign)},
      {"zero rate", WithLayout(noRate)},
      {"no data chunk", noData},
      {"data before fmt", dataFirst},
      {"data size beyond the file", oversized},
      {"truncated in the samples", Bytes(good.begin(), good.end() - 3)},
      {"empty data chunk", WavFromPayload(WavLayout{}, {})},
  };
}

TEST(AudioDecode, RejectsDamagedWavs) {
  for (const BadWav& bad : BadWavs()) {
    PcmSound pcm;
    EXPECT_FALSE(DecodeWav(bad.bytes.data(), bad.bytes.size(), pcm)) << bad.name;
    // A failed decode must leave the output without samples, so no partial sound reaches a caller.
    EXPECT_TRUE(pcm.samples.empty()) << bad.name;
  }
}

TEST(AudioDecode, OggVorbisDecodesToItsExactLength) {
  Bytes file = OggSine(2205, 22050);
  PcmSound pcm;
  ASSERT_TRUE(DecodeOggVorbis(file.data(), file.size(), pcm));
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.rate, 22050);
  EXPECT_EQ(pcm.frames, 2205);
  int peak = 0;
  for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(int(s)));
  // OggSine writes amplitude 0.5, about 16384 as a 16-bit sample, and the bounds leave room for
  // lossy coding error.
  EXPECT_GT(peak, 12000); // a half-scale sine came through
  EXPECT_LT(peak, 20000);
}

TEST(AudioDecode, RejectsDamagedOggs) {
  Bytes good = OggSine(2205, 22050);
  Bytes badHeader = good;
  for (std::size_t i = 28; i < 60 && i < badHeader.size(); ++i) badHeader[i] ^= 0x5A;
  Bytes garbage = {'O', 'g', 'g', 'S'};
  // The Ogg capture pattern followed by 496 bytes of 0x33, so only the first four bytes look like
  // a stream.
  garbage.resize(500, 0x33);
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"header only", Bytes(good.begin(), good.begin() + 40)},
      {"identification header damaged", badHeader},
      {"garbage after the capture pattern", garbage},
  };
  for (const auto& [name, bytes] : cases) {
    PcmSound pcm;
    EXPECT_FALSE(DecodeOggVorbis(bytes.data(), bytes.size(), pcm)) << name;
  }
}

// Every cut of a file must decode or fail, never read out of bounds; a cut
// into the audio pages may still give the sound's first part.
TEST(AudioDecode, EveryTruncationIsSafe) {
  const Bytes files[] = {Wav16(std::vector<std::int16_t>(64, 1000), 2, 44100), OggSine(4410, 44100, 2)};
  for (const Bytes& file : files) {
    // Files over 2000 bytes are cut at every seventh length to keep the loop short, while the
    // 172-byte WAV is cut at every length.
    for (std::size_t cut = 0; cut < file.size(); cut += (file.size() > 2000 ? 7 : 1)) {
      Bytes part(file.begin(), file.begin() + cut);
      PcmSound pcm;
      // The uncut file's first byte picks the decoder: the WAV begins with the 'R' of RIFF, the
      // Ogg stream with 'O'.
      bool ok = file[0] == 'R' ? DecodeWav(part.data(), part.size(), pcm)
                               : DecodeOggVorbis(part.data(), part.size(), pcm);
      if (ok) {
        EXPECT_GT(pcm.frames, 0);
        EXPECT_EQ(pcm.samples.size(), std::size_t(pcm.frames * pcm.channels));
      }
    }
  }
}

TEST(AudioDecode, FilesArePickedByContentNotName) {
  PcmSound pcm;
  EXPECT_TRUE(DecodeSoundFile(WriteFile("ogg_named.wav", OggSine(441, 44100)), pcm));
  EXPECT_EQ(pcm.frames, 441);
  EXPECT_FALSE(DecodeSoundFile(TempFolder() + "/missing.wav", pcm));
  EXPECT_FALSE(DecodeSoundFile(TempFolder(), pcm)); // a folder
  EXPECT_FALSE(DecodeSoundFile(WriteFile("text.ogg", {'h', 'e', 'l', 'l', 'o'}), pcm));
}

TEST(AudioDecode, BadFilesBecomeNullClipsThatPlayNothing) {
  UseHeadlessBackend();
  AudioModuleInit();
  Bytes wav = Wav16({1, 2, 3, 4}, 1, 44100);
  Bytes ogg = OggSine(2205, 22050);
  const std::string paths[] = {
      TempFolder() + "/nothing_here.ogg",
      WriteFile("cut.wav", Bytes(wav.begin(), wav.end() - 5)),
      WriteFile("cut.ogg", Bytes(ogg.begin(), ogg.begin() + 60)),
  };
  for (const std::string& path : paths) {
    TAudioClip clip = AudioClipFromFile(path, 0);
    EXPECT_EQ(clip, NullObject) << path;
    // Playing the null clip still hands back a real channel, and that channel reports no playback.
    TAudioChannel channel = PlayClip(clip, NullObject);
    EXPECT_NE(channel, NullObject);
    EXPECT_EQ(IsPlaybackActive(channel), 0);
  }
}

} // namespace

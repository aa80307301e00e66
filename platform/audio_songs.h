// Sample buffers shared by the channels that play them, and the songs that
// stay compressed until they are played.
//
// Effects (WAV) are decoded at load. Songs (Ogg Vorbis) are held compressed;
// each play of one gets its own small ring of samples that the mixing side
// fills as it plays, so a song costs its compressed bytes and a ring instead
// of minutes of samples, and what is heard never waits for another thread.
#pragma once
#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"

#include <memory>
#include <vector>

struct SoundBuffer final : MixerSource {
  std::vector<std::int16_t> samples; // the whole sound, or a song's ring; never reallocated while it plays
  std::int64_t frames = 0;           // the whole sound's frames (a song's probed length)
  int channels = 1;
  int rate = 44100;
  // A song's decoder: set at creation, then used by the mixing side only.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes; // what `stream` reads
  std::unique_ptr<OggVorbisStream> stream;
  std::int64_t ringFrames = 0;
  bool loop = false;  // the stream plays again from its start at its end
  std::int64_t lapStart = 0; // the stream frame where the decoder's lap began

  MixerSound ToMixer(bool loop);
  void Pull(std::int64_t upTo, std::int64_t keepFrom) override;
};
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;

struct CompressedSong {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  PcmSound layout; // channels, rate, frames; no samples
};

// A complete buffer made from decoded samples.
SoundBufferPtr BufferFromPcm(PcmSound&& pcm);
// Null when the bytes are no Ogg Vorbis stream we can play.
std::shared_ptr<CompressedSong> SongFromBytes(std::vector<std::uint8_t>&& bytes);
// A new play of the song, decoded as the mixer reaches it.
SoundBufferPtr SongSamples(const CompressedSong& song, bool loop);

// Frames in each play's ring: about 0.37 s at 44.1 kHz, many times what the
// mixer asks for at once.
constexpr std::int64_t kSongRingFrames = 1 << 14;

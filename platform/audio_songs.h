// Sample buffers shared by the channels that play them, and the songs that
// stay compressed until they are played.
//
// Effects (WAV) are decoded at load. Songs (Ogg Vorbis) are held compressed
// and decoded when a channel starts them, into a buffer that plays while it
// fills; the buffer is freed once no channel holds it. A whole world of songs
// decoded at load would hold tens of megabytes that are never heard at once.
#pragma once
#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"

#include <memory>
#include <vector>

struct SoundBuffer final : MixerSource {
  std::vector<std::int16_t> samples; // sized once; never reallocated while it plays
  std::int64_t frames = 0;           // room for this many frames
  int channels = 1;
  int rate = 44100;
  MixerProgress progress;
  // Set at creation when the mixing side decodes the song as it plays it.
  bool decodedByMixer = false;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes; // what `stream` reads
  std::unique_ptr<OggVorbisStream> stream;                // mixing side only

  MixerSound ToMixer(bool loop);
  void Pull(std::int64_t frames) override;
};
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;

struct CompressedSong {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  PcmSound layout; // channels, rate, frames; no samples
  std::weak_ptr<SoundBuffer> decoded; // while some channel holds it
};

// A complete buffer made from decoded samples.
SoundBufferPtr BufferFromPcm(PcmSound&& pcm);
// Null when the bytes are no Ogg Vorbis stream we can play.
std::shared_ptr<CompressedSong> SongFromBytes(std::vector<std::uint8_t>&& bytes);
// The song's samples: the buffer still held by a channel, or a new one that
// a background thread fills (or, when `inBackground` is false and the result
// must not depend on timing, that the mixer fills as it reaches each part).
SoundBufferPtr SongSamples(CompressedSong& song, bool inBackground);

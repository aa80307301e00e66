// Songs decoded into their rings as the mixer plays them.
#include "platform/audio_songs.h"

#include <algorithm>

// Pull decodes the stream into the ring, at most up to `upTo`, and only while the ring still keeps
// every frame from `keepFrom` on. A negative `length` means the lap length is not known yet.
void SoundBuffer::Pull(std::int64_t upTo, std::int64_t keepFrom) {
  if (!stream) return;
  // Whole laps before the wanted frame are skipped: a lap decodes the same
  // every time, so starting it again gives the very same samples.
  if (loop && length > 0 && keepFrom - ready >= length) {
    // If the stream cannot start again, the play ends.
    if (!stream->Rewind()) {
      ended = true;
      return;
    }
    // Decoding restarts at the start of the lap that holds `keepFrom`. For example, with length
    // 1000 and keepFrom 2500, lapStart and ready both become 2000.
    lapStart = keepFrom - keepFrom % length;
    ready = lapStart;
  }
  // The ring holds `ringFrames` frames, so decoding past keepFrom + ringFrames would overwrite
  // frames the mixer still needs.
  upTo = std::min(upTo, keepFrom + ringFrames);
  while (ready < upTo && !ended) {
    const bool lapDone = stream->Finished() || (length >= 0 && ready - lapStart == length);
    std::int64_t got = 0;
    if (!lapDone) {
      // The slot is found by masking, so `ringFrames` must be a power of two. Each read stops at
      // the ring's end, and the next pass of the loop wraps to slot 0.
      const std::int64_t slot = ready & (ringFrames - 1);
      got = stream->Read(samples.data() + slot * channels, std::min(ringFrames - slot, upTo - ready));
      ready += got;
    }
    if (got > 0) continue;
    // The end of a lap: the first one tells the song's real length.
    if (length < 0) length = ready;
    // Only a looping song with a nonzero length, a full lap and a successful Rewind goes on.
    // Anything else ends the play.
    if (!loop || length == 0 || ready - lapStart != length || !stream->Rewind()) ended = true;
    lapStart = ready;
  }
  if (ended) {
    // Once the play has ended, the decoder and the compressed bytes it reads are released.
    stream.reset();
    bytes.reset();
  }
}

MixerSound SoundBuffer::ToMixer(bool loopSound) {
  MixerSound sound;
  sound.samples = samples.data();
  sound.frames = frames;
  sound.channels = channels;
  sound.rate = rate;
  sound.loop = loopSound;
  // Only a song whose decoder is still live gives the mixer a source to Pull from, and that
  // source's ring size.
  if (stream) {
    sound.source = this;
    sound.ringFrames = ringFrames;
  }
  return sound;
}

SoundBufferPtr BufferFromPcm(PcmSound&& pcm) {
  auto buffer = std::make_shared<SoundBuffer>();
  buffer->samples = std::move(pcm.samples);
  buffer->frames = pcm.frames;
  buffer->channels = pcm.channels;
  buffer->rate = pcm.rate;
  return buffer;
}

std::shared_ptr<CompressedSong> SongFromBytes(std::vector<std::uint8_t>&& bytes) {
  PcmSound layout;
  if (!ProbeOggVorbis(bytes.data(), bytes.size(), layout)) return nullptr;
  auto song = std::make_shared<CompressedSong>();
  song->layout = layout;
  // Every play of the song shares these bytes and does not copy them.
  song->bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return song;
}

SoundBufferPtr SongSamples(const CompressedSong& song, bool loop) {
  auto buffer = std::make_shared<SoundBuffer>();
  buffer->frames = song.layout.frames;
  buffer->channels = song.layout.channels;
  buffer->rate = song.layout.rate;
  buffer->ringFrames = kSongRingFrames;
  buffer->samples.resize(std::size_t(kSongRingFrames * buffer->channels));
  buffer->loop = loop;
  buffer->bytes = song.bytes;
  // The stream reads `buffer->bytes`, and the buffer keeps those bytes alive.
  buffer->stream = std::make_unique<OggVorbisStream>(buffer->bytes->data(), buffer->bytes->size(),
                                                     buffer->frames, buffer->channels);
  return buffer;
}

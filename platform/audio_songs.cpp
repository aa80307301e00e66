// Song decoding on one background thread.
#include "platform/audio_songs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct DecodeJob {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  SoundBufferPtr buffer;
};

void Decode(const DecodeJob& job) {
  SoundBuffer& b = *job.buffer;
  std::int64_t done = DecodeOggVorbisInto(
      job.bytes->data(), job.bytes->size(), b.samples.data(), b.frames, b.channels,
      [&b](std::int64_t frames) { b.progress.ready.store(frames, std::memory_order_release); });
  b.progress.ready.store(done, std::memory_order_release);
  b.progress.complete.store(true, std::memory_order_release);
}

// The game thread queues, the decoder thread takes. The mixer never touches
// this lock: it only reads each buffer's progress.
struct SongDecoder {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<DecodeJob> jobs;
  bool running = false;

  void Queue(DecodeJob job) {
    {
      std::lock_guard<std::mutex> hold(lock);
      jobs.push_back(std::move(job));
      if (!running) {
        running = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    wake.notify_one();
  }

  void Run() {
    for (;;) {
      DecodeJob job;
      {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [this] { return !jobs.empty(); });
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Decode(job);
    }
  }
};

// Never destroyed: its thread runs until the process ends.
SongDecoder& Decoder() {
  static SongDecoder* decoder = new SongDecoder;
  return *decoder;
}

} // namespace

void SoundBuffer::Pull(std::int64_t wanted) {
  if (!stream) return;
  stream->DecodeUpTo(wanted);
  progress.ready.store(stream->Done(), std::memory_order_release);
  if (!stream->Finished()) return;
  progress.complete.store(true, std::memory_order_release);
  stream.reset();
  bytes.reset();
}

MixerSound SoundBuffer::ToMixer(bool loop) {
  MixerSound sound;
  sound.samples = samples.data();
  sound.frames = frames;
  sound.channels = channels;
  sound.rate = rate;
  sound.loop = loop;
  sound.progress = &progress;
  sound.source = decodedByMixer ? this : nullptr;
  return sound;
}

SoundBufferPtr BufferFromPcm(PcmSound&& pcm) {
  auto buffer = std::make_shared<SoundBuffer>();
  buffer->samples = std::move(pcm.samples);
  buffer->frames = pcm.frames;
  buffer->channels = pcm.channels;
  buffer->rate = pcm.rate;
  buffer->progress.ready.store(pcm.frames);
  buffer->progress.complete.store(true);
  return buffer;
}

std::shared_ptr<CompressedSong> SongFromBytes(std::vector<std::uint8_t>&& bytes) {
  PcmSound layout;
  if (!ProbeOggVorbis(bytes.data(), bytes.size(), layout)) return nullptr;
  auto song = std::make_shared<CompressedSong>();
  song->layout = layout;
  song->bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return song;
}

SoundBufferPtr SongSamples(CompressedSong& song, bool inBackground) {
  if (SoundBufferPtr held = song.decoded.lock()) return held;
  auto buffer = std::make_shared<SoundBuffer>();
  buffer->frames = song.layout.frames;
  buffer->channels = song.layout.channels;
  buffer->rate = song.layout.rate;
  buffer->samples.resize(std::size_t(buffer->frames * buffer->channels));
  song.decoded = buffer;
  if (inBackground) {
    Decoder().Queue(DecodeJob{song.bytes, buffer});
    return buffer;
  }
  buffer->decodedByMixer = true;
  buffer->bytes = song.bytes;
  buffer->stream = std::make_unique<OggVorbisStream>(buffer->bytes->data(), buffer->bytes->size(),
                                                     buffer->samples.data(), buffer->frames,
                                                     buffer->channels);
  return buffer;
}

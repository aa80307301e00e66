// Mixing: commands in, 16-bit stereo out, with linear resampling and
// saturating sums.
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cstring>
#include <thread>

//------------------------------------------------------------------------------
// Voices

struct Mixer::Voice {
  // Written by the consumer, read by the producer.
  std::atomic<std::uint32_t> ended{0};
  // Consumer only.
  MixerSound sound;
  std::uint64_t position = 0; // frames, 32.32 fixed point
  std::int64_t lapBase = 0;   // streamed songs: the stream frame where this lap began
  std::uint32_t generation = 0;
  bool playing = false;
  bool paused = false;
  bool listed = false;
  int next = -1;
};

struct Mixer::Chunk {
  Voice voices[kChunkVoices];
};

namespace {
constexpr int kFractionBits = 32;
constexpr int kBlockFrames = 256;
// How far a streamed song is decoded at a time: about 46 ms at 44.1 kHz.
constexpr std::int64_t kPullFrames = 2048;

std::uint64_t StepFor(int soundRate, int outputRate) {
  return (std::uint64_t(soundRate) << kFractionBits) / std::uint64_t(std::max(outputRate, 1));
}

std::int16_t Saturate(std::int32_t sum) {
  return std::int16_t(std::clamp<std::int32_t>(sum, -32768, 32767));
}

// Linear interpolation with a 15-bit weight so the product fits in 32 bits.
std::int32_t Lerp(std::int32_t a, std::int32_t b, std::uint64_t position) {
  std::int32_t weight = std::int32_t((position >> (kFractionBits - 15)) & 0x7FFF);
  return a + (((b - a) * weight) >> 15);
}
} // namespace

Mixer::Mixer()
    : queue_(new MixerCommand[kQueueSize]), chunks_(new std::unique_ptr<Chunk>[kMaxChunks]) {}

Mixer::~Mixer() = default;

Mixer::Voice& Mixer::VoiceAt(int index) {
  return chunks_[index / kChunkVoices]->voices[index % kChunkVoices];
}

const Mixer::Voice& Mixer::VoiceAt(int index) const {
  return chunks_[index / kChunkVoices]->voices[index % kChunkVoices];
}

//------------------------------------------------------------------------------
// Producer side

int Mixer::AcquireVoice() {
  if (freeVoices_.empty()) {
    if (chunkCount_ == kMaxChunks) return -1;
    chunks_[chunkCount_] = std::make_unique<Chunk>();
    for (int i = kChunkVoices - 1; i >= 0; --i) freeVoices_.push_back(chunkCount_ * kChunkVoices + i);
    ++chunkCount_;
  }
  int voice = freeVoices_.back();
  freeVoices_.pop_back();
  return voice;
}

void Mixer::FreeVoice(int voice) {
  if (voice >= 0) freeVoices_.push_back(voice);
}

void Mixer::Send(const MixerCommand& command) {
  // A full queue means the consumer has not run for a long while: apply the
  // backlog here rather than lose a command.
  while (sent_ - applied_.load(std::memory_order_acquire) >= std::uint64_t(kQueueSize)) {
    if (TryLockConsumer()) {
      ApplyCommands();
      UnlockConsumer();
    } else {
      std::this_thread::yield();
    }
  }
  queue_[sent_ % kQueueSize] = command;
  ++sent_;
  head_.store(sent_, std::memory_order_release);
}

bool Mixer::VoiceEnded(int voice, std::uint32_t generation) const {
  return voice >= 0 && VoiceAt(voice).ended.load(std::memory_order_acquire) == generation;
}

void Mixer::Reset() {
  head_.store(0);
  applied_.store(0);
  sent_ = 0;
  for (int c = 0; c < chunkCount_; ++c) {
    for (Voice& voice : chunks_[c]->voices) {
      voice.ended.store(0);
      voice.sound = MixerSound{};
      voice.playing = voice.paused = voice.listed = false;
      voice.next = -1;
    }
  }
  freeVoices_.clear();
  for (int i = chunkCount_ * kChunkVoices - 1; i >= 0; --i) freeVoices_.push_back(i);
  firstListed_ = -1;
}

//------------------------------------------------------------------------------
// Consumer side

bool Mixer::TryLockConsumer() { return !consumerBusy_.test_and_set(std::memory_order_acquire); }

void Mixer::UnlockConsumer() { consumerBusy_.clear(std::memory_order_release); }

void Mixer::ApplyCommands() {
  std::uint64_t head = head_.load(std::memory_order_acquire);
  std::uint64_t tail = applied_.load(std::memory_order_relaxed);
  for (; tail != head; ++tail) Apply(queue_[tail % kQueueSize]);
  applied_.store(tail, std::memory_order_release);
}

void Mixer::Apply(const MixerCommand& command) {
  Voice& voice = VoiceAt(command.voice);
  if (command.op == MixerOp::Play) {
    voice.sound = command.sound;
    voice.position = 0;
    voice.lapBase = 0;
    voice.generation = command.generation;
    voice.playing = command.sound.samples && command.sound.frames > 0;
    voice.paused = command.paused;
    if (voice.playing && !voice.listed) {
      voice.listed = true;
      voice.next = firstListed_;
      firstListed_ = command.voice;
    }
    return;
  }
  if (voice.generation != command.generation) return; // about an earlier play
  if (command.op == MixerOp::Stop) voice.playing = false;
  if (command.op == MixerOp::Pause) voice.paused = true;
  if (command.op == MixerOp::Resume) voice.paused = false;
}

void Mixer::Finish(Voice& voice) {
  voice.playing = false;
  voice.ended.store(voice.generation, std::memory_order_release);
}

void Mixer::MixVoice(Voice& voice, std::int32_t* sums, int frames, std::uint64_t step) {
  const MixerSound& s = voice.sound;
  const std::uint64_t length = std::uint64_t(s.frames) << kFractionBits;
  for (int f = 0; f < frames; ++f) {
    if (voice.position >= length) {
      if (!s.loop || length == 0) break;
      voice.position %= length;
    }
    std::int64_t at = std::int64_t(voice.position >> kFractionBits);
    std::int64_t next = at + 1 < s.frames ? at + 1 : (s.loop ? 0 : at);
    if (s.channels == 1) {
      std::int32_t v = Lerp(s.samples[at], s.samples[next], voice.position);
      sums[2 * f] += v;
      sums[2 * f + 1] += v;
    } else {
      sums[2 * f] += Lerp(s.samples[2 * at], s.samples[2 * next], voice.position);
      sums[2 * f + 1] += Lerp(s.samples[2 * at + 1], s.samples[2 * next + 1], voice.position);
    }
    voice.position += step;
  }
  if (voice.position < length) return;
  if (s.loop && length > 0)
    voice.position %= length;
  else
    Finish(voice);
}

void Mixer::AdvanceVoice(Voice& voice, std::int64_t frames, std::uint64_t step) {
  // 128 bits: a long silent stretch (hours of virtual time) must not overflow.
  using Wide = unsigned __int128;
  const Wide target = Wide(voice.position) + Wide(step) * Wide(std::uint64_t(frames));
  const Wide length = Wide(std::uint64_t(voice.sound.frames)) << kFractionBits;
  if (target < length) {
    voice.position = std::uint64_t(target);
  } else if (voice.sound.loop && length > 0) {
    voice.position = std::uint64_t(target % length);
  } else {
    voice.position = std::uint64_t(length);
    Finish(voice);
  }
}

//------------------------------------------------------------------------------
// Streamed songs

namespace {
// Every frame a streamed voice reads, and the one after it, is decoded first,
// so it mixes exactly as if the whole song had been decoded from the start.
void PullFor(MixerSource& source, std::int64_t frame) {
  if (frame + 1 >= source.ready && !source.ended) source.Pull(frame + kPullFrames, frame);
}

// Moves a voice that has run past the end of a lap to the same place in a later lap.
void WrapLaps(std::uint64_t& position, std::int64_t& lapBase, std::int64_t length) {
  const std::uint64_t laps = (position >> kFractionBits) / std::uint64_t(length);
  position -= (laps * std::uint64_t(length)) << kFractionBits;
  lapBase += std::int64_t(laps) * length;
}
} // namespace

void Mixer::MixStream(Voice& voice, std::int32_t* sums, int frames, std::uint64_t step) {
  const MixerSound& s = voice.sound;
  MixerSource& source = *s.source;
  const std::int64_t mask = s.ringFrames - 1;
  for (int f = 0; f < frames; ++f) {
    std::int64_t at = std::int64_t(voice.position >> kFractionBits);
    PullFor(source, voice.lapBase + at);
    if (source.length >= 0 && at >= source.length) {
      if (!s.loop || source.length == 0) break;
      WrapLaps(voice.position, voice.lapBase, source.length);
      at = std::int64_t(voice.position >> kFractionBits);
      PullFor(source, voice.lapBase + at);
    }
    const std::int64_t frame = voice.lapBase + at;
    if (frame >= source.ready) break; // the stream broke off short of its end
    // After a lap's last frame comes the next lap's first, already in the ring.
    const std::int64_t next = frame + 1 < source.ready ? frame + 1 : frame;
    const std::int16_t* a = s.samples + (frame & mask) * s.channels;
    const std::int16_t* b = s.samples + (next & mask) * s.channels;
    if (s.channels == 1) {
      std::int32_t v = Lerp(a[0], b[0], voice.position);
      sums[2 * f] += v;
      sums[2 * f + 1] += v;
    } else {
      sums[2 * f] += Lerp(a[0], b[0], voice.position);
      sums[2 * f + 1] += Lerp(a[1], b[1], voice.position);
    }
    voice.position += step;
  }
  const std::int64_t at = std::int64_t(voice.position >> kFractionBits);
  if (source.length >= 0 && at >= source.length) {
    if (s.loop && source.length > 0)
      WrapLaps(voice.position, voice.lapBase, source.length);
    else
      Finish(voice);
  } else if (source.ended && voice.lapBase + at >= source.ready) {
    Finish(voice);
  }
}

void Mixer::AdvanceStream(Voice& voice, std::int64_t frames, std::uint64_t step) {
  using Wide = unsigned __int128;
  const MixerSound& s = voice.sound;
  MixerSource& source = *s.source;
  const Wide target = Wide(voice.position) + Wide(step) * Wide(std::uint64_t(frames));
  if (source.length < 0) {
    // The first lap's real length is only known once it has been decoded
    // to its end; decoded past the target, or to the end, either way the
    // length below is the one the whole decoded song would give.
    const Wide last = std::min<Wide>(target >> kFractionBits, Wide(std::uint64_t(s.frames)));
    const std::int64_t end = std::int64_t(last);
    source.Pull(voice.lapBase + end + 1, voice.lapBase + end);
  }
  const std::int64_t lapFrames = source.length >= 0 ? source.length : s.frames;
  const Wide length = Wide(std::uint64_t(lapFrames)) << kFractionBits;
  if (target < length) {
    voice.position = std::uint64_t(target);
  } else if (s.loop && length > 0) {
    voice.lapBase += std::int64_t(target / length) * lapFrames;
    voice.position = std::uint64_t(target % length);
  } else {
    voice.position = std::uint64_t(length);
    Finish(voice);
  }
}

void Mixer::DropStoppedVoices() {
  int* link = &firstListed_;
  while (*link >= 0) {
    Voice& voice = VoiceAt(*link);
    if (voice.playing) {
      link = &voice.next;
    } else {
      voice.listed = false;
      *link = voice.next;
      voice.next = -1;
    }
  }
}

void Mixer::Render(std::int16_t* out, int frames, int rate) {
  if (frames <= 0) return;
  if (!TryLockConsumer()) {
    std::memset(out, 0, sizeof(std::int16_t) * 2 * std::size_t(frames));
    return;
  }
  ApplyCommands();
  std::int32_t sums[2 * kBlockFrames];
  for (int done = 0; done < frames; done += kBlockFrames) {
    int block = std::min(kBlockFrames, frames - done);
    std::fill(sums, sums + 2 * block, 0);
    for (int i = firstListed_; i >= 0; i = VoiceAt(i).next) {
      Voice& voice = VoiceAt(i);
      if (!voice.playing || voice.paused) continue;
      if (voice.sound.source)
        MixStream(voice, sums, block, StepFor(voice.sound.rate, rate));
      else
        MixVoice(voice, sums, block, StepFor(voice.sound.rate, rate));
    }
    for (int k = 0; k < 2 * block; ++k) out[2 * done + k] = Saturate(sums[k]);
  }
  DropStoppedVoices();
  UnlockConsumer();
}

void Mixer::Advance(std::int64_t frames, int rate) {
  if (!TryLockConsumer()) return;
  ApplyCommands();
  for (int i = firstListed_; i >= 0 && frames > 0; i = VoiceAt(i).next) {
    Voice& voice = VoiceAt(i);
    if (!voice.playing || voice.paused) continue;
    if (voice.sound.source)
      AdvanceStream(voice, frames, StepFor(voice.sound.rate, rate));
    else
      AdvanceVoice(voice, frames, StepFor(voice.sound.rate, rate));
  }
  DropStoppedVoices();
  UnlockConsumer();
}

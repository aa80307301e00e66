// The software mixer behind the audio API.
//
// Two sides share a Mixer. The game thread (the producer) owns the voice
// slots' bookkeeping and sends commands; the mixing side (the consumer: the
// device callback, or the game thread itself when there is no device) applies
// them and renders. They meet only in a lock-free single-producer queue of
// commands and one atomic per voice that tells which play of it ran to its
// end. The consumer side is guarded by a try-lock flag, so the callback never
// waits: if the flag is taken it outputs one buffer of silence.
//
// Voices read samples by raw pointer; the producer must keep a sound's samples
// alive until CommandsApplied() has passed the command that replaced or
// stopped it. Songs are decoded by the mixing side itself as it reaches them
// (MixerSource).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A song that the mixing side decodes itself, only as far as it plays, into a
// ring of samples: a long song costs no more memory than the ring, and what is
// heard never depends on another thread's timing. Only the mixing side calls
// it or reads its fields once the sound has been sent.
class MixerSource {
public:
  // Frames of the stream in the ring so far. The stream counts on through
  // every lap of a loop: frame g sits at ring slot g % ringFrames.
  std::int64_t ready = 0;
  std::int64_t length = -1; // frames in one lap; -1 until the end has been decoded
  bool ended = false;       // nothing more will come

  // Decodes on until frame `upTo` - 1 is in the ring or the stream has ended.
  // Frames before `keepFrom` are no longer wanted: their room is reused, and
  // whole laps of a loop before it may be skipped.
  virtual void Pull(std::int64_t upTo, std::int64_t keepFrom) = 0;

protected:
  ~MixerSource() = default;
};

struct MixerSound {
  const std::int16_t* samples = nullptr; // interleaved
  std::int64_t frames = 0;               // frames
  // Set for a song decoded as it plays: `samples` is then its ring of
  // `ringFrames` frames (a power of two) and `frames` its probed length.
  MixerSource* source = nullptr;
  std::int64_t ringFrames = 0;
  int channels = 1; // 1 or 2
  int rate = 44100;
  bool loop = false;
};

enum class MixerOp : std::uint8_t { Play, Stop, Pause, Resume };

struct MixerCommand {
  MixerOp op = MixerOp::Stop;
  bool paused = false; // Play: start paused (cued)
  int voice = 0;
  std::uint32_t generation = 0; // which play of the voice this command is about
  MixerSound sound;             // Play only
};

class Mixer {
public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // ---- producer (game thread) ----
  int AcquireVoice(); // -1 when every slot is taken
  void FreeVoice(int voice); // after the last command for the voice was sent
  void Send(const MixerCommand& command);
  bool VoiceEnded(int voice, std::uint32_t generation) const; // a one-shot played to its end
  std::uint64_t CommandsSent() const { return sent_; }
  std::uint64_t CommandsApplied() const { return applied_.load(std::memory_order_acquire); }

  // ---- consumer ----
  // Mixes `frames` stereo frames at `rate` into `out` and moves every voice on.
  void Render(std::int16_t* out, int frames, int rate);
  // Moves every voice on by `frames` at `rate` without producing samples.
  void Advance(std::int64_t frames, int rate);

  // Forgets every voice and command. Only while no consumer can run.
  void Reset();

  static constexpr int kQueueSize = 4096;
  static constexpr int kChunkVoices = 64;
  static constexpr int kMaxChunks = 4096;

private:
  struct Voice;
  struct Chunk;
  Voice& VoiceAt(int index);
  const Voice& VoiceAt(int index) const;
  bool TryLockConsumer();
  void UnlockConsumer();
  void ApplyCommands();
  void Apply(const MixerCommand& command);
  void Finish(Voice& voice);
  void MixVoice(Voice& voice, std::int32_t* sums, int frames, std::uint64_t step);
  void MixStream(Voice& voice, std::int32_t* sums, int frames, std::uint64_t step);
  void AdvanceVoice(Voice& voice, std::int64_t frames, std::uint64_t step);
  void AdvanceStream(Voice& voice, std::int64_t frames, std::uint64_t step);
  void DropStoppedVoices();

  // Queue: the producer writes head_, the consumer tail_ (= applied_).
  std::unique_ptr<MixerCommand[]> queue_;
  std::atomic<std::uint64_t> head_{0};
  std::atomic<std::uint64_t> applied_{0};
  std::uint64_t sent_ = 0;
  std::atomic_flag consumerBusy_ = ATOMIC_FLAG_INIT;

  // Voices live in chunks that never move, so growing the pool does not
  // disturb the consumer; a chunk is published before any command names it.
  std::unique_ptr<std::unique_ptr<Chunk>[]> chunks_;
  int chunkCount_ = 0;
  std::vector<int> freeVoices_; // producer only
  int firstListed_ = -1;        // consumer only: voices that may be sounding
};

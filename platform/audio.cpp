// The audio API: clips, channels and the device, over the Mixer.
//
// Everything here runs on the game thread. The device callback only calls
// MixAudio. Without a device the game thread moves the mixer on by the
// backend clock at every audio call, so one-shot clips still end on time.
#include "platform/audio.h"

#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"
#include "platform/audio_songs.h"
#include "platform/backend.h"
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using SoundPtr = SoundBufferPtr;
using SongPtr = std::shared_ptr<CompressedSong>;

constexpr int kSilentRate = 44100; // the rate the mixer keeps time at without a device

// An effect is decoded at load; a song stays compressed until played.
struct ClipRecord {
  SoundPtr effect;
  SongPtr song;
  bool loop = false;
};

enum class ChannelState { Idle, Playing, Paused };

struct ChannelRecord {
  ChannelState state = ChannelState::Idle;
  int voice = -1; // a mixer voice only while not idle
  std::uint32_t generation = 0;
  SoundPtr sound;
  bool loop = false;
};

// Samples a replaced or stopped voice may still be reading.
struct RetiredSound {
  SoundPtr sound;
  std::uint64_t freeAfterCommand;
};

// Loaded files are shared between clips of the same unchanged file, so
// loading a world again does not decode (and hold) every sound twice.
struct CachedSound {
  std::weak_ptr<SoundBuffer> effect;
  std::weak_ptr<CompressedSong> song;
  long long size = 0;
  long long modified = 0;
};

struct DeviceState {
  BackendAudio* backend = nullptr; // the backend the device was opened on
  bool tried = false;
  std::atomic<int> rate{0};        // 0: no device
  std::atomic<int> bufferFrames{0};
};

struct SilentClock {
  bool started = false;
  std::uint32_t lastMs = 0;
  std::int64_t remainder = 0; // ms * rate not yet turned into whole frames
};

struct AudioState {
  Mixer mixer;
  DeviceState device;
  SilentClock clock;
  std::unordered_map<ObjectHandle, ClipRecord> clips;
  std::unordered_map<ObjectHandle, ChannelRecord> channels;
  std::vector<ChannelRecord> orphans; // released channels playing a one-shot to its end
  std::vector<RetiredSound> retired;
  std::map<String, CachedSound> cache;
  ObjectHandle nextHandle = 1;
  std::uint32_t nextGeneration = 1;
};

// Never destroyed: the device callback may still run while the process exits.
AudioState& Audio() {
  static AudioState* state = new AudioState;
  return *state;
}

//------------------------------------------------------------------------------
// Device and clock

void CloseDevice(AudioState& a) {
  if (a.device.backend && a.device.rate.load() > 0) a.device.backend->Close();
  a.device.rate.store(0);
  a.device.bufferFrames.store(0);
  a.device.backend = nullptr;
  a.device.tried = false;
}

void OpenDevice(AudioState& a) {
  BackendAudio* backend = CurrentBackend().audio;
  if (a.device.tried && backend == a.device.backend) return;
  CloseDevice(a);
  a.device.tried = true;
  a.device.backend = backend;
  if (!backend) return;
  int rate = backend->Open([](std::int16_t* out, int frames) {
    AudioState& s = Audio();
    s.device.bufferFrames.store(frames, std::memory_order_relaxed);
    MixAudio(out, frames, s.device.rate.load(std::memory_order_acquire));
  });
  a.device.rate.store(rate > 0 ? rate : 0, std::memory_order_release);
  a.clock.started = false;
}

void AdvanceByClock(AudioState& a) {
  BackendClock* clock = CurrentBackend().clock;
  if (!clock) return;
  std::uint32_t now = clock->Milliseconds();
  if (!a.clock.started) {
    a.clock = SilentClock{true, now, 0};
    return;
  }
  std::int64_t scaled = std::int64_t(std::uint32_t(now - a.clock.lastMs)) * kSilentRate + a.clock.remainder;
  a.clock.lastMs = now;
  a.clock.remainder = scaled % 1000;
  a.mixer.Advance(scaled / 1000, kSilentRate);
}

//------------------------------------------------------------------------------
// Channels

bool HasEnded(AudioState& a, const ChannelRecord& c) {
  return c.state != ChannelState::Idle && a.mixer.VoiceEnded(c.voice, c.generation);
}

void Retire(AudioState& a, SoundPtr& sound) {
  if (sound) a.retired.push_back({std::move(sound), a.mixer.CommandsSent()});
  sound.reset();
}

void GoIdle(AudioState& a, ChannelRecord& c) {
  a.mixer.FreeVoice(c.voice);
  c.voice = -1;
  c.state = ChannelState::Idle;
  Retire(a, c.sound);
}

// Brings the channel up to what the mixer did: a one-shot that played to
// its end is idle.
void Refresh(AudioState& a, ChannelRecord& c) {
  if (HasEnded(a, c)) GoIdle(a, c);
}

void SendToVoice(AudioState& a, const ChannelRecord& c, MixerOp op) {
  MixerCommand command;
  command.op = op;
  command.voice = c.voice;
  command.generation = c.generation;
  a.mixer.Send(command);
}

void Stop(AudioState& a, ChannelRecord& c) {
  Refresh(a, c);
  if (c.state == ChannelState::Idle) return;
  SendToVoice(a, c, MixerOp::Stop);
  GoIdle(a, c);
}

// Every play of a song decodes it afresh, as far as it is played.
SoundPtr SamplesOf(const ClipRecord& clip) {
  if (clip.effect) return clip.effect;
  return clip.song ? SongSamples(*clip.song, clip.loop) : nullptr;
}

void Start(AudioState& a, ChannelRecord& c, const ClipRecord* clip, bool paused) {
  Stop(a, c); // what the channel played is replaced
  if (!clip) return;
  SoundPtr samples = SamplesOf(*clip);
  if (!samples) return;
  c.voice = a.mixer.AcquireVoice();
  if (c.voice < 0) return;
  c.generation = a.nextGeneration++;
  if (a.nextGeneration == 0) a.nextGeneration = 1; // 0 means "never ended"
  c.sound = std::move(samples);
  c.loop = clip->loop;
  c.state = paused ? ChannelState::Paused : ChannelState::Playing;
  MixerCommand command;
  command.op = MixerOp::Play;
  command.paused = paused;
  command.voice = c.voice;
  command.generation = c.generation;
  command.sound = c.sound->ToMixer(c.loop);
  a.mixer.Send(command);
}

void SweepOrphans(AudioState& a) {
  auto& orphans = a.orphans;
  for (std::size_t i = 0; i < orphans.size();) {
    Refresh(a, orphans[i]);
    if (orphans[i].state == ChannelState::Idle) {
      orphans[i] = std::move(orphans.back());
      orphans.pop_back();
    } else {
      ++i;
    }
  }
}

void FreeRetired(AudioState& a) {
  std::uint64_t applied = a.mixer.CommandsApplied();
  auto& retired = a.retired;
  for (std::size_t i = 0; i < retired.size();) {
    if (retired[i].freeAfterCommand <= applied) {
      retired[i] = std::move(retired.back());
      retired.pop_back();
    } else {
      ++i;
    }
  }
}

// Runs at the top of every audio call.
AudioState& Service() {
  AudioState& a = Audio();
  OpenDevice(a);
  if (a.device.rate.load(std::memory_order_relaxed) == 0) AdvanceByClock(a);
  SweepOrphans(a);
  FreeRetired(a);
  return a;
}

ChannelRecord* FindChannel(AudioState& a, TAudioChannel channel) {
  auto it = a.channels.find(channel);
  return it == a.channels.end() ? nullptr : &it->second;
}

const ClipRecord* FindClip(AudioState& a, TAudioClip clip) {
  auto it = a.clips.find(clip);
  return it == a.clips.end() ? nullptr : &it->second;
}

TAudioChannel NewChannel(AudioState& a) {
  ObjectHandle handle = a.nextHandle++;
  a.channels[handle] = ChannelRecord{};
  return handle;
}

//------------------------------------------------------------------------------
// Loading

bool SameFile(const CachedSound& cached, const struct stat& info) {
  return cached.size == info.st_size && cached.modified == info.st_mtime;
}

ClipRecord LoadSound(AudioState& a, const String& path) {
  // A look at the name only, to find a sound already loaded; reading opens
  // the file itself and checks it again, so nothing swapped in between (a
  // FIFO) can block it, and says why a file cannot be had.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    auto found = a.cache.find(path);
    if (found != a.cache.end() && SameFile(found->second, info)) {
      ClipRecord shared{found->second.effect.lock(), found->second.song.lock(), false};
      if (shared.effect || shared.song) return shared;
    }
  }
  ClipRecord clip;
  std::vector<std::uint8_t> bytes;
  PcmSound pcm;
  FileProblem problem;
  if (ReadSoundFileBytes(path, bytes, &info, &problem)) {
    if (IsOggFile(bytes))
      clip.song = SongFromBytes(std::move(bytes));
    else if (DecodeWav(bytes.data(), bytes.size(), pcm))
      clip.effect = BufferFromPcm(std::move(pcm));
    if (!clip.effect && !clip.song) problem.kind = FileProblem::Damaged;
  }
  if (!clip.effect && !clip.song) {
    a.cache.erase(path);
    ReportUnloadableFile(path, problem);
    return {};
  }
  CachedSound& cached = a.cache[path];
  cached = CachedSound{clip.effect, clip.song, info.st_size, info.st_mtime};
  return clip;
}

} // namespace

//------------------------------------------------------------------------------
// API

TAudioClip AudioClipFromFile(const String& path, int loop) {
  AudioState& a = Service();
  ClipRecord clip = LoadSound(a, path);
  if (!clip.effect && !clip.song) return NullObject;
  clip.loop = loop != 0;
  ObjectHandle handle = a.nextHandle++;
  a.clips[handle] = std::move(clip);
  return handle;
}

TAudioChannel CreateAudioChannel() { return NewChannel(Service()); }

TAudioChannel PlayClip(TAudioClip clip, TAudioChannel channel) {
  AudioState& a = Service();
  if (channel == NullObject) channel = NewChannel(a);
  if (ChannelRecord* c = FindChannel(a, channel)) Start(a, *c, FindClip(a, clip), false);
  return channel;
}

TAudioChannel CueClip(TAudioClip clip, TAudioChannel channel) {
  AudioState& a = Service();
  if (channel == NullObject) channel = NewChannel(a);
  if (ChannelRecord* c = FindChannel(a, channel)) Start(a, *c, FindClip(a, clip), true);
  return channel;
}

void StopPlayback(TAudioChannel channel) {
  AudioState& a = Service();
  if (ChannelRecord* c = FindChannel(a, channel)) Stop(a, *c);
}

void PausePlayback(TAudioChannel channel) {
  AudioState& a = Service();
  ChannelRecord* c = FindChannel(a, channel);
  if (!c) return;
  Refresh(a, *c);
  if (c->state != ChannelState::Playing) return;
  c->state = ChannelState::Paused;
  SendToVoice(a, *c, MixerOp::Pause);
}

void ResumePlayback(TAudioChannel channel) {
  AudioState& a = Service();
  ChannelRecord* c = FindChannel(a, channel);
  if (!c) return;
  Refresh(a, *c);
  if (c->state != ChannelState::Paused) return;
  c->state = ChannelState::Playing;
  SendToVoice(a, *c, MixerOp::Resume);
}

int IsPlaybackActive(TAudioChannel channel) {
  AudioState& a = Service();
  ChannelRecord* c = FindChannel(a, channel);
  if (!c) return 0;
  Refresh(a, *c);
  return c->state == ChannelState::Idle ? 0 : 1;
}

void ReleaseAudioClip(TAudioClip clip) {
  // Channels hold their own reference to the samples.
  Service().clips.erase(clip);
}

void ReleaseAudioChannel(TAudioChannel channel) {
  AudioState& a = Service();
  auto it = a.channels.find(channel);
  if (it == a.channels.end()) return;
  ChannelRecord& c = it->second;
  Refresh(a, c);
  // A one-shot plays on to its end. A loop, or a paused sound, could never
  // end or be reached again, so it stops here.
  if (c.state == ChannelState::Playing && !c.loop)
    a.orphans.push_back(std::move(c));
  else
    Stop(a, c);
  a.channels.erase(it);
}

void AudioModuleInit() {
  AudioState& a = Audio();
  CloseDevice(a);
  a.mixer.Reset();
  a.clips.clear();
  a.channels.clear();
  a.orphans.clear();
  a.retired.clear();
  a.cache.clear();
  a.clock = SilentClock{};
  a.nextHandle = 1;
  a.nextGeneration = 1;
}

void MixAudio(std::int16_t* out, int frames, int rate) {
  if (!out || frames <= 0) return;
  if (rate <= 0) {
    std::fill(out, out + 2 * frames, std::int16_t(0));
    return;
  }
  Audio().mixer.Render(out, frames, rate);
}

int AudioOutputRate() { return Audio().device.rate.load(); }
int AudioOutputBufferFrames() { return Audio().device.bufferFrames.load(); }

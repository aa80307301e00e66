// Mixer figures: the cost of mixing 16 channels at 44.1 kHz stereo (CPU of
// the whole process, against a target of 2% of one core), the output
// buffering of the SDL device (target: at most 25 ms), and the resident
// memory after loading every sound of one world and while its songs play
// (from the generated game folder, when present).
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tests/bench/target.h"
#include "tests/unit/audio_fixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace audio_fixtures;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 16;

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Sixteen sounds of mixed rates and layouts, as the game's effects and songs
// would be: resampled and not, mono and stereo, loops and one-shots.
std::vector<TAudioChannel> StartSixteenChannels() {
  std::vector<TAudioChannel> channels;
  for (int i = 0; i < kChannels; ++i) {
    int rate = i % 3 == 0 ? 22050 : (i % 3 == 1 ? 44100 : 48000);
    int layout = 1 + i % 2;
    std::vector<std::int16_t> samples(std::size_t(rate * layout)); // one second
    for (std::size_t k = 0; k < samples.size(); ++k)
      samples[k] = std::int16_t(6000 * std::sin(double(k) * (0.01 + 0.003 * i)));
    std::string path = WriteFile("bench" + std::to_string(i) + ".wav", Wav16(samples, layout, rate));
    channels.push_back(PlayClip(AudioClipFromFile(path, 1), NullObject));
  }
  return channels;
}

void MeasureMixCost() {
  UseHeadlessBackend();
  AudioModuleInit();
  StartSixteenChannels();
  const int buffer = 512;
  const int seconds = 120;
  std::vector<std::int16_t> out(2 * buffer);
  long checksum = 0;
  double start = CpuSeconds();
  for (long done = 0; done < long(seconds) * kRate; done += buffer) {
    MixAudio(out.data(), buffer, kRate);
    checksum += out[7];
  }
  double used = CpuSeconds() - start;
  const double percent = 100.0 * used / seconds;
  std::printf("mixer: 16 channels, %d s of 44100 Hz stereo in %.3f s of CPU: %.3f%% of one core (checksum %ld)  %s\n",
              seconds, used, percent, checksum, TargetVerdict("under 2% of one core", percent < 2).c_str());
  AudioModuleInit();
}

void MeasureLatency() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  UseSdlBackend();
  AudioModuleInit();
  CreateAudioChannel(); // opens the device
  for (int i = 0; i < 200 && AudioOutputBufferFrames() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int rate = AudioOutputRate();
  int frames = AudioOutputBufferFrames();
  if (rate == 0 || frames == 0) {
    std::printf("latency: no sound device could be opened (driver %s)  %s\n", std::getenv("SDL_AUDIODRIVER"),
                TargetVerdict("at most 25 ms of buffering", false).c_str());
  } else {
    const double ms = 1000.0 * frames / rate;
    std::printf("latency: device buffer %d frames at %d Hz = %.1f ms (driver %s)  %s\n", frames, rate, ms,
                std::getenv("SDL_AUDIODRIVER"), TargetVerdict("at most 25 ms of buffering", ms <= 25).c_str());
  }
  AudioModuleInit();
  UseHeadlessBackend();
}

// The sounds one WorldLoad holds: the title song of the pass, then the
// world's effects, jingles and the three world songs.
const char* const kWorldSounds[] = {
    "song1.ogg",   "motor.wav",   "motor_idle.wav", "crash.wav",      "gearin.wav",
    "gearout.wav", "landing.wav", "explosion.wav",  "radio.wav",      "bg_noise.wav",
    "rain.wav",    "wind.wav",    "score1.wav",     "score3.wav",     "bonus.wav",
    "song2.ogg",   "song3.ogg",   "winter_song.ogg", "desert_song.ogg", "city_tekno.ogg",
};

void MeasureWorldMemory() {
  UseHeadlessBackend();
  AudioModuleInit();
  const std::string folder = std::string(CF_GAME_DIR) + "/sound/";
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    std::printf("memory: %s not found; build the assets first\n", folder.c_str());
    return;
  }
  long before = ResidentKilobytes();
  int loaded = 0;
  std::vector<TAudioClip> clips;
  for (int pass = 0; pass < 2; ++pass) { // a second WorldLoad loads them all again
    clips.clear();
    for (const char* name : kWorldSounds) clips.push_back(AudioClipFromFile(folder + name, 0));
    for (TAudioClip clip : clips) loaded += clip != NullObject;
    std::printf("memory: after WorldLoad %d, %d of %d sounds loaded, resident %.1f MB (sounds added %.1f MB)\n",
                pass + 1, loaded, (pass + 1) * int(std::size(kWorldSounds)), ResidentKilobytes() / 1024.0,
                (ResidentKilobytes() - before) / 1024.0);
  }
  // Songs are decoded as they play: the world song cued, the level jingle
  // and the title song playing is the most a game plays at once. Starting
  // the title song is on the way to the first title frame.
  CueClip(clips[19], NullObject);
  PlayClip(clips[15], NullObject);
  double start = CpuSeconds();
  PlayClip(clips[0], NullObject);
  const double startMs = 1000 * (CpuSeconds() - start);
  std::printf("memory: with the world song cued and two songs playing, resident %.1f MB (sounds %.1f MB); "
              "starting the title song took %.2f ms of CPU\n",
              ResidentKilobytes() / 1024.0, (ResidentKilobytes() - before) / 1024.0, startMs);
  // Played on past the end of the longest song: a song decoded whole would
  // now hold all its samples.
  const int seconds = 70;
  std::vector<std::int16_t> out(2 * 1024);
  start = CpuSeconds();
  for (long done = 0; done < long(seconds) * kRate; done += 1024) MixAudio(out.data(), 1024, kRate);
  const double used = CpuSeconds() - start;
  std::printf("memory: after %d s of those songs mixed, resident %.1f MB (sounds %.1f MB); mixing and decoding "
              "them took %.2f%% of one core\n",
              seconds, ResidentKilobytes() / 1024.0, (ResidentKilobytes() - before) / 1024.0,
              100.0 * used / seconds);
  AudioModuleInit();
}

} // namespace

int main() {
  MeasureMixCost();
  MeasureLatency();
  MeasureWorldMemory();
  return 0;
}

// The SDL2 sound device: 16-bit stereo, small buffers, the mixer in SDL's
// audio callback. When no device opens the game goes on silently.
#include "platform/backend.h"

#include <SDL.h>

namespace {

// 512 frames is 11.6 ms at 44.1 kHz: the delay from a play call to sound
// stays well under 25 ms even with SDL holding one more buffer.
constexpr int kWantedRate = 44100;
constexpr int kWantedFrames = 512;

struct SdlAudioDevice : BackendAudio {
  SDL_AudioDeviceID device = 0;
  std::function<void(std::int16_t*, int)> mix;

  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    self->mix(reinterpret_cast<std::int16_t*>(stream), bytes / int(2 * sizeof(std::int16_t)));
  }

  int Open(std::function<void(std::int16_t*, int)> mixer) override {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    mix = std::move(mixer);
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kWantedFrames;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the rate may differ: SDL converts anything else to 16-bit stereo.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return have.freq;
  }

  void Close() override {
    if (device == 0) return;
    SDL_CloseAudioDevice(device); // waits for a running callback to return
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

} // namespace

BackendAudio* SdlAudio() {
  static SdlAudioDevice* device = new SdlAudioDevice; // outlives exit-time callbacks
  return device;
}

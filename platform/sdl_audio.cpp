// Placeholder: no SDL device yet, the game goes on silently.
#include "platform/backend.h"

namespace {
struct SdlAudioDevice : BackendAudio {
  int Open(std::function<void(std::int16_t*, int)>) override { return 0; }
  void Close() override {}
};
} // namespace

BackendAudio* SdlAudio() {
  static SdlAudioDevice device;
  return &device;
}

// The headless backend has no sound device: the mixer then runs on the
// backend clock instead of a device callback.
#include "platform/backend.h"

namespace {
struct NoAudioDevice : BackendAudio {
  int Open(std::function<void(std::int16_t*, int)>) override { return 0; }
  void Close() override {}
};
} // namespace

BackendAudio* HeadlessAudio() {
  static NoAudioDevice device;
  return &device;
}

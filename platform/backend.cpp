// The current backend: SDL2 unless a test installed the headless one.
#include "platform/backend.h"

namespace {

Backend SdlBackend() {
  Backend b;
  b.clock = SdlClock();
  b.events = SdlEvents();
  b.window = SdlWindow();
  b.audio = SdlAudio();
  b.headless = false;
  return b;
}

struct BackendSlot {
  bool installed = false;
  Backend backend;
};

// The slot is a function-local static, so it is built on first use.
BackendSlot& Slot() {
  static BackendSlot slot;
  return slot;
}

} // namespace

Backend& CurrentBackend() {
  BackendSlot& slot = Slot();
  // The SDL backend is built lazily, and only when no backend was installed first.
  if (!slot.installed) {
    slot.backend = SdlBackend();
    slot.installed = true;
  }
  return slot.backend;
}

void InstallBackend(const Backend& backend) {
  Slot().backend = backend;
  Slot().installed = true;
}

void UseSdlBackend() { InstallBackend(SdlBackend()); }

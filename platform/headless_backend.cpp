// The headless backend's clock and message pump: a virtual clock that moves
// only when the program sleeps or waits, and key messages scripted by the
// number of shown frames. Tests and the replay runner drive it.
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/timer.h"

#include <algorithm>
#include <utility>

//------------------------------------------------------------------------------
// Module state
//------------------------------------------------------------------------------
namespace {

struct PendingKey {
  int key;
  bool down;
};

struct HeadlessState {
  std::uint32_t clock = 0;
  int framesShown = 0;
  std::vector<ScriptedKey> script; // sorted by frame, stable
  std::size_t nextScripted = 0;
  std::vector<PendingKey> pending; // HeadlessPressKey, for the next pump
  std::function<void(int)> observer;
  std::vector<std::uint32_t> shownFrame;
  bool drawing = true;
};

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

void DeliverDueKeys() {
  HeadlessState& h = Headless();
  while (h.nextScripted < h.script.size() && h.script[h.nextScripted].frame <= h.framesShown) {
    const ScriptedKey& k = h.script[h.nextScripted++];
    InputKeyEvent(k.key, k.down, false);
  }
  // Swapped out first: an input handler never adds keys, but stay safe.
  std::vector<PendingKey> pending;
  pending.swap(h.pending);
  for (const PendingKey& k : pending) InputKeyEvent(k.key, k.down, false);
}

//------------------------------------------------------------------------------
// The backend's clock and events
//------------------------------------------------------------------------------
struct HeadlessClockImpl : BackendClock {
  std::uint32_t Milliseconds() override { return Headless().clock; }
  void SleepMilliseconds(std::uint32_t ms) override { Headless().clock += ms; }
};

struct HeadlessEventsImpl : BackendEvents {
  void Pump() override {
    DeliverDueKeys();
    TimerProcessTicks();
  }
  // Nothing else can happen while the program waits, so the wait lasts its
  // whole length.
  void WaitForMessages(std::uint32_t ms) override { Headless().clock += ms; }
  void FrameShown() override {
    HeadlessState& h = Headless();
    ++h.framesShown;
    if (h.observer) {
      // A copy: the observer may replace itself.
      const std::function<void(int)> observer = h.observer;
      observer(h.framesShown);
    }
  }
  // Scripted keys wait in no queue: each arrives at the frame its script
  // names, which is what a replay means.
  void DropPendingKeys() override {}
};

} // namespace

BackendClock* HeadlessClock() {
  static HeadlessClockImpl clock;
  return &clock;
}

BackendEvents* HeadlessEvents() {
  static HeadlessEventsImpl events;
  return &events;
}

//------------------------------------------------------------------------------
// Control from tests
//------------------------------------------------------------------------------
void UseHeadlessBackend() {
  Headless() = HeadlessState();
  Backend b;
  b.clock = HeadlessClock();
  b.events = HeadlessEvents();
  b.window = HeadlessWindow();
  b.audio = HeadlessAudio();
  b.headless = true;
  InstallBackend(b);
}

void HeadlessSetKeyScript(const std::vector<ScriptedKey>& script) {
  HeadlessState& h = Headless();
  h.script = script;
  std::stable_sort(h.script.begin(), h.script.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  h.nextScripted = 0;
}

void HeadlessPressKey(int key, bool down) { Headless().pending.push_back({key, down}); }

int HeadlessFramesShown() { return Headless().framesShown; }

void HeadlessOnFrameShown(std::function<void(int frame)> observer) {
  Headless().observer = std::move(observer);
}

const std::vector<std::uint32_t>& HeadlessShownFrame() { return Headless().shownFrame; }

void HeadlessSetDrawing(bool on) { Headless().drawing = on; }

bool HeadlessDrawing() { return Headless().drawing; }

std::uint32_t HeadlessClockNow() { return Headless().clock; }

void HeadlessSetClock(std::uint32_t ms) { Headless().clock = ms; }

void HeadlessStoreShownFrame(const std::uint32_t* pixels, int width, int height) {
  std::vector<std::uint32_t>& frame = Headless().shownFrame;
  if (!pixels || width <= 0 || height <= 0) {
    frame.clear();
    return;
  }
  frame.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

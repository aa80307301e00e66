// The SDL2 backend's clock and message pump. Keys arrive as SDL key codes and
// go to the input module as Windows virtual-key codes.
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/sdl_keys.h"
#include "platform/timer.h"

#include <SDL.h>

#include <cerrno>
#include <ctime>

//------------------------------------------------------------------------------
// Key mapping
//------------------------------------------------------------------------------
int VirtualKeyFromSdl(int sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return KeyA + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return Key0 + (sym - SDLK_0);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 97 + (sym - SDLK_KP_1); // VK_NUMPAD1..9
  switch (sym) {
  case SDLK_RETURN:
  case SDLK_KP_ENTER: return KeyEnter;
  case SDLK_ESCAPE: return KeyEscape;
  case SDLK_SPACE: return KeySpace;
  case SDLK_BACKSPACE: return KeyBackspace;
  case SDLK_LEFT: return KeyLeft;
  case SDLK_UP: return KeyUp;
  case SDLK_RIGHT: return KeyRight;
  case SDLK_DOWN: return KeyDown;
  case SDLK_TAB: return 9;
  case SDLK_KP_0: return 96; // VK_NUMPAD0
  default: return -1;
  }
}

//------------------------------------------------------------------------------
// Clock: milliseconds since the system started
//------------------------------------------------------------------------------
namespace {

struct SdlClockImpl : BackendClock {
  std::uint32_t Milliseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms); // wraps at 2^32, as a 32-bit millisecond counter does
  }
  // Until the millisecond clock has moved on by `ms`: counted from the
  // start of the current millisecond, as the clock counts, so that paced
  // frames land on its steps rather than up to a millisecond after them.
  void SleepMilliseconds(std::uint32_t ms) override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr std::uint64_t NsPerMs = 1000000u, NsPerSecond = 1000000000u;
    const std::uint64_t nowNs = static_cast<std::uint64_t>(now.tv_sec) * NsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
    const std::uint64_t untilNs = nowNs / NsPerMs * NsPerMs + static_cast<std::uint64_t>(ms) * NsPerMs;
    const timespec until{static_cast<time_t>(untilNs / NsPerSecond), static_cast<long>(untilNs % NsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

//------------------------------------------------------------------------------
// Message pump
//------------------------------------------------------------------------------
void EnsureEventsStarted() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_InitSubSystem(SDL_INIT_EVENTS);
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    InputKeyEvent(VirtualKeyFromSdl(event.key.keysym.sym), event.type == SDL_KEYDOWN,
                  event.key.repeat != 0);
    break;
  case SDL_WINDOWEVENT:
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
        event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
      InputClearAll();
    break;
  case SDL_QUIT:
    // The close button leaves the program the way Escape on the title does.
    EndProgram();
  default:
    break;
  }
}

struct SdlEventsImpl : BackendEvents {
  void Pump() override {
    EnsureEventsStarted();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    TimerProcessTicks();
  }
  void WaitForMessages(std::uint32_t ms) override {
    EnsureEventsStarted();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
  }
  void FrameShown() override {}
  // What the X server has sent but SDL has not queued yet is fetched first,
  // so a key pressed just before the call is dropped too.
  void DropPendingKeys() override {
    EnsureEventsStarted();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  }
};

} // namespace

BackendClock* SdlClock() {
  static SdlClockImpl clock;
  return &clock;
}

BackendEvents* SdlEvents() {
  static SdlEventsImpl events;
  return &events;
}

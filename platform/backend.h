// The seam between the platform services and what lies under them.
//
// Two backends exist: SDL2 for real runs and a headless one for tests (a
// virtual millisecond clock, scripted keys, an off-screen framebuffer, no
// sound device, the program's end thrown as ProgramEnded). The services above
// talk to the backend only through these four small interfaces, each owned by
// the service that needs it:
//   BackendClock and BackendEvents: runtime, input, timer
//   BackendWindow: display and renderers
//   BackendAudio: audio
// Game code never includes this header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct BackendClock {
  virtual ~BackendClock() = default;
  virtual std::uint32_t Milliseconds() = 0; // since start-up, wraps
  virtual void SleepMilliseconds(std::uint32_t ms) = 0;
};

struct BackendEvents {
  virtual ~BackendEvents() = default;
  // Processes pending window messages: key messages go to InputKeyEvent,
  // focus changes to InputClearAll; ticker ticks are counted.
  virtual void Pump() = 0;
  // Blocks until a message may be pending or `ms` have passed.
  virtual void WaitForMessages(std::uint32_t ms) = 0;
  // The display tells the backend that a frame was shown (headless key
  // scripts are keyed by the number of shown frames).
  virtual void FrameShown() = 0;
  // Throws away key messages that are waiting to be processed: keys pressed
  // while a display was closing or opening belong to neither game.
  virtual void DropPendingKeys() = 0;
};

enum class WindowKind { Software, OpenGL };

struct BackendWindow {
  virtual ~BackendWindow() = default;
  virtual bool Open(int width, int height, WindowKind kind) = 0;
  // Why the last Open failed, in words for the player (SDL's error text).
  virtual std::string WhyNotOpen() const { return std::string(); }
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void HideMousePointer() = 0;
  virtual void CenterMousePointer() = 0;
  // Software: shows a width x height frame of 0xAARRGGBB pixels.
  virtual void PresentPixels(const std::uint32_t* pixels, int width, int height) = 0;
  // Software: where the renderer should draw its frame so that showing it
  // costs least (the window's own framebuffer, when it is exactly the
  // frame's size), or nullptr when the renderer keeps the frame itself.
  // It holds width x height pixels, rows `width` apart, and keeps the last
  // presented frame; it may move at any PresentPixels, which carries the
  // pixels over, so ask again after each.
  virtual std::uint32_t* FrameMemory() { return nullptr; }
  // OpenGL: swaps the window's buffers; vsync on or off.
  virtual void SwapGL(bool vsync) = 0;
  virtual void* GetGLProcAddress(const char* name) = 0;
};

struct BackendAudio {
  virtual ~BackendAudio() = default;
  // Opens the output device with a callback that mixes `frames` stereo 16-bit
  // frames. Returns the device rate, or 0 when there is no device.
  virtual int Open(std::function<void(std::int16_t*, int)> mix) = 0;
  virtual void Close() = 0;
};

struct Backend {
  BackendClock* clock = nullptr;
  BackendEvents* events = nullptr;
  BackendWindow* window = nullptr;
  BackendAudio* audio = nullptr;
  bool headless = false; // the program's end is thrown, not exited
};

// The current backend; the SDL one unless a test installed the headless one.
Backend& CurrentBackend();
void InstallBackend(const Backend& backend);

// Each service's factory for its part of each backend.
BackendClock* SdlClock();
BackendEvents* SdlEvents();
BackendWindow* SdlWindow();
BackendAudio* SdlAudio();
BackendClock* HeadlessClock();
BackendEvents* HeadlessEvents();
BackendWindow* HeadlessWindow();
BackendAudio* HeadlessAudio();

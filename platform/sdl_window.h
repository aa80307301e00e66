// What the SDL window decides before it has a window, apart for tests.
#pragma once
#include <string>
#include <vector>

// Whether SDL's video driver `driver` leaves the player with no screen: a
// driver that shows nothing (dummy, offscreen) that was not asked for by
// name in `requested` (SDL_VIDEODRIVER's value: one name or a
// comma-separated list; nullptr when unset). SDL falls back to its offscreen
// driver where it finds no screen at all; tests and benchmarks ask for these
// drivers by name, and get them.
bool LeavesNoScreen(const char* driver, const char* requested);

// The variables that say where the window is to go (nullptr when unset).
struct ScreenEnvironment {
  const char* requested = nullptr;      // SDL_VIDEODRIVER
  const char* display = nullptr;        // DISPLAY
  const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
  const char* runtimeDir = nullptr;     // XDG_RUNTIME_DIR
};

// The video drivers SDL is to try, and what to tell the player where none
// of them starts.
struct VideoDriverChoice {
  bool steer = false;  // set SDL_VIDEODRIVER to `drivers`; otherwise leave SDL's choice alone
  std::string drivers; // comma-separated, in SDL's own order; empty: none can work
  std::string whyNone; // where SDL is steered: the reason, for "cannot open a display: "
};

// Where SDL_VIDEODRIVER is unset, SDL would try each of its drivers in
// turn (`available`, in its order), and end on its offscreen one, which
// shows nothing. Only the displays the variables name are tried instead: X
// where DISPLAY is set, Wayland where WAYLAND_DISPLAY is, a console driver
// (KMSDRM) where neither is. Where SDL_VIDEODRIVER is set, SDL takes what it
// names, and says itself which of those drivers failed.
VideoDriverChoice ChooseVideoDrivers(const ScreenEnvironment& env, const std::vector<std::string>& available);

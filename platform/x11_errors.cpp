// Counting X errors in place of Xlib's default handler, which ends the process.
#include "platform/x11_errors.h"
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

namespace {

struct TrapState {
  int depth = 0; // traps may nest; the outermost one sets and restores the handler
  int caught = 0;
  XErrorHandler previous = nullptr;
  Display* display = nullptr; // SDL's connection, once a window under the trap has shown it
};
TrapState trap;

int CountError(Display*, XErrorEvent*) {
  ++trap.caught;
  return 0;
}

} // namespace

XErrorTrap::XErrorTrap() {
  if (trap.depth++ == 0) {
    trap.caught = 0;
    trap.previous = XSetErrorHandler(CountError);
  }
}

// Errors of requests sent under the trap come back under it.
XErrorTrap::~XErrorTrap() {
  if (trap.depth == 1 && trap.display) XSync(trap.display, False);
  if (--trap.depth == 0) {
    XSetErrorHandler(trap.previous);
    trap.display = nullptr; // SDL may close it before the next trap
  }
}

bool XErrorTrap::Caught(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    trap.display = info.info.x11.display;
  if (trap.display) XSync(trap.display, False);
  const bool any = trap.caught > 0;
  trap.caught = 0;
  return any;
}

#else

XErrorTrap::XErrorTrap() = default;
XErrorTrap::~XErrorTrap() = default;
bool XErrorTrap::Caught(SDL_Window*) { return false; }

#endif

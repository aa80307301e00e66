// X errors while SDL starts OpenGL.
//
// Where OpenGL cannot be had (a Mesa driver that will not load, an indirect
// context that the X server refuses), the GLX requests SDL sends while it
// loads the GL library fail with an X error. SDL traps X errors only around
// its own context creation; anywhere else Xlib's default handler prints the
// error and ends the process. While an XErrorTrap lives, X errors are
// counted instead, so the window can give up on OpenGL and show the game
// another way. Under drivers other than X11 the trap does nothing.
#pragma once

struct SDL_Window;

class XErrorTrap {
 public:
  XErrorTrap();
  ~XErrorTrap(); // first waits for the answers to what was sent under it
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits until the X server has answered every request sent so far on the
  // window's connection (errors come back late), then tells whether an X
  // error came since the trap was set or since the last call. With nullptr
  // it waits on the connection of a window seen earlier under the trap.
  bool Caught(SDL_Window* window);
};

// The cargo_flight_gl program: the game with the OpenGL renderer.
#include "game/game_main.h"
#include "platform/display.h"
#include "platform/runtime.h"

#include <cstdio>

int main(int, char** argv) {
  if (!EnterProgramFolder(argv[0])) {
    std::fprintf(stderr, "cannot enter the program's folder\n");
    return 1;
  }
  GameMain(GetOpenGLRenderer);
  return 0;
}

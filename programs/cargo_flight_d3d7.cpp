// The cargo_flight_d3d7 program: the game with the software renderer (in place of Direct3D 7).
#include "game/game_main.h"
#include "platform/display.h"
#include "platform/runtime.h"

#include <cstdio>

int main(int, char** argv) {
  if (!EnterProgramFolder(argv[0])) {
    std::fprintf(stderr, "cannot enter the program's folder\n");
    return 1;
  }
  GameMain(GetDirect3D7Renderer);
  return 0;
}

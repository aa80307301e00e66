// cf_assetgen GAME_DIR: writes every picture and sound of the game, and the
// first scores.txt if none exists, into GAME_DIR.
#include "assets/generate.h"
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GAME_DIR\n", argv[0]);
    return 2;
  }
  try {
    return GenerateAll(argv[1]) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cf_assetgen: %s\n", e.what());
    return 1;
  }
}

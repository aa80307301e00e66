// cf_assetgen GAME_DIR [--only STAGE]: writes every picture and sound of the
// game, and the first scores.txt if none exists, into GAME_DIR.
#include "assets/generate.h"
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
  const bool plain = argc == 2;
  const bool staged = argc == 4 && std::strcmp(argv[2], "--only") == 0;
  if (!plain && !staged) {
    std::fprintf(stderr, "usage: %s GAME_DIR [--only STAGE]\nstages:", argv[0]);
    for (const std::string& s : StageNames()) std::fprintf(stderr, " %s", s.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  try {
    return Generate(argv[1], staged ? argv[3] : "") ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cf_assetgen: %s\n", e.what());
    return 1;
  }
}

#include "assets/generate.h"
#include "assets/ground.h"
#include "assets/scenery.h"
#include "assets/scores.h"
#include "assets/screens.h"
#include "assets/sfx.h"
#include "assets/ship.h"
#include "assets/songs.h"
#include "assets/sprites.h"
#include "assets/terrain.h"
#include <cstdio>

bool GenerateAll(const std::string& gameDir) {
  WriteShipFrames(gameDir);
  WriteSprites(gameDir);
  WriteScreens(gameDir);
  WritePortraits(gameDir);
  for (int world = 0; world < 3; ++world) {
    const Ground ground = MakeGround(world);
    WriteTerrainTiles(gameDir, world, ground);
    WriteBackgroundTiles(gameDir, world);
    WriteForegroundTiles(gameDir, world);
  }
  WriteSoundEffects(gameDir);
  WriteSongs(gameDir);
  if (InstallFirstScores(gameDir)) std::printf("cf_assetgen: wrote the first scores.txt\n");
  return true;
}

// The three scrolling layers (background, terrain, foreground) and the
// terrain's crash collisions. The ship stays at the screen centre; the layers
// move by speedX and follow worldY, each at its own rate.
#pragma once
#include "game/state.h"

// Keeps an x on the 3072 px loop: past 2560 it jumps to -512 - w, then below
// -1536 to 1536 - w. w is the layer's offset (0, speedX or 2 * speedX).
float ScrollWrap(float x, float w);

// WorldLoad: every layer's tiles back to -512, 512, 1536.
void StartTilePositions(Game& game);

// PlayFrame steps, in frame order.
void BackgroundLayer(Game& game);
void AlienBugDraw(Game& game);
void FrameValues(Game& game);     // terrainY and scrollShift of this frame
void TerrainLayer(Game& game);    // with CrashCheck and the crash response
void ForegroundLayer(Game& game);

// Pieces of the terrain step, for tests.
int JobSecondsNow(const Game& game); // whole seconds on the JobClock, read afresh
bool CrashCheck(const Game& game, int tile);
void CrashResponse(Game& game, int jobSecond);

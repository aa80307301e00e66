/*
 * Holds the built-in data for three worlds and nine levels. FillLevelTable copies the level rows
 * and customer texts into a LevelTable. WorldDefOf hands out a world's row by its 1-based number.
 */
#include "game/tables.h"

namespace {

// Indexed by world - 1. Each row gives the song index, tile folder and flags, four portraits, the
// base position, the light offset and the four platform positions.
const WorldDef worldDefs[WorldCount] = {
    {1, "gfx/level3/", ImageFlagMasked,
     {"gfx/misc/world1_1.png", "gfx/misc/world1_2.png", "gfx/misc/world1_3.png", "gfx/misc/world1_4.png"},
     655.0f, -225.0f, 66,
     {-216.0f, 1308.0f, 1672.0f, 2252.0f},
     {157.0f, -2.0f, -208.0f, -92.0f}},
    {0, "gfx/level2/", ImageFlagMasked,
     {"gfx/misc/world2_1.png", "gfx/misc/world2_2.png", "gfx/misc/world2_3.png", "gfx/misc/world2_4.png"},
     822.0f, -275.0f, 73,
     {-60.0f, 1166.0f, 1723.0f, 2275.0f},
     {324.0f, 320.0f, 330.0f, 277.0f}},
    // World 3's tiles carry no flags at all: no mask colour.
    {2, "gfx/level1/", 0,
     {"gfx/misc/world3_1.png", "gfx/misc/world3_2.png", "gfx/misc/world3_3.png", "gfx/misc/world3_4.png"},
     1280.0f, 195.0f, 66,
     {-332.0f, 642.0f, 1592.0f, 2279.0f},
     {-298.0f, -148.0f, -220.0f, 30.0f}},
};

// One text for each level row, 0..8.
const char* const customerTexts[9] = {
    "Hey there trucker. New in town? Please deliver these goods for me, ok?",
    "Hi! I heard you did a good job for my friend. I could really use your help!",
    "Your reputation is spreading! Could you transport these packets?",
    "I've heard you're a good driver. Could you transport these goods for me?",
    "You think you're good? Well then, take these boxes where they're supposed to!",
    "You're doing excellent job. Keep up good work!",
    "Hi! Here's a new assignment for you. Now go on and start trucking!",
    "Your trucking is simply amazing. Take these crates where they belong to.",
    "Ok, it's time for your final job! Keep it up!",
};

// One level's columns as they are copied into LevelTable; deliveriesNeeded and the customer text
// come from elsewhere.
struct LevelRow {
  int jobFrom, jobTo;
  int rainOn, fogOn, snowOn, stormOn;
  bool writesOverlay; // rows 3 and 6 never write overlayAlpha
  float overlayAlpha, wind;
  int flyerBaseY, flyerCount;
  Rgb backgroundTint, terrainTint;
};

// Rows 3 and 6 have writesOverlay false, so the 0.0 in their overlayAlpha column is never copied.
const LevelRow levelRows[9] = {
    {0, 1, 0, 0, 0, 0, true, 0.0f, 0.0f, 400, 2, {255, 200, 180}, {255, 245, 235}},
    {2, 0, 0, 0, 0, 1, true, 0.1f, 0.015f, 300, 2, {255, 255, 255}, {255, 255, 255}},
    {3, 1, 0, 0, 0, 1, true, 0.2f, 0.031f, 200, 3, {245, 225, 235}, {235, 245, 255}},
    {1, 2, 0, 0, 1, 0, false, 0.0f, 0.0f, 500, 4, {255, 200, 180}, {255, 245, 235}},
    {2, 1, 0, 0, 1, 0, true, 0.1f, 0.02f, 400, 4, {230, 230, 240}, {255, 255, 255}},
    {3, 2, 0, 1, 1, 0, true, 0.2f, 0.03f, 300, 5, {255, 200, 180}, {250, 215, 235}},
    {0, 3, 0, 1, 0, 0, false, 0.0f, 0.0f, 600, 6, {255, 245, 215}, {255, 245, 235}},
    {2, 1, 1, 1, 0, 0, true, 0.1f, 0.02f, 500, 7, {220, 220, 255}, {235, 235, 245}},
    {1, 0, 1, 1, 0, 0, true, 0.3f, 0.035f, 600, 7, {225, 200, 235}, {235, 205, 245}},
};

void WriteRow(LevelTable& table, int level, const LevelRow& row, int deliveriesPerLevel) {
  table.jobFrom[level] = row.jobFrom;
  table.jobTo[level] = row.jobTo;
  // Every level needs the same count, the caller's deliveriesPerLevel.
  table.deliveriesNeeded[level] = deliveriesPerLevel;
  table.rainOn[level] = row.rainOn;
  table.fogOn[level] = row.fogOn;
  table.snowOn[level] = row.snowOn;
  table.stormOn[level] = row.stormOn;
  // A skipped column keeps whatever the table already held, which is zero at program start.
  if (row.writesOverlay) table.overlayAlpha[level] = row.overlayAlpha;
  table.wind[level] = row.wind;
  table.flyerBaseY[level] = row.flyerBaseY;
  table.flyerCount[level] = row.flyerCount;
  table.backgroundTint[level] = row.backgroundTint;
  table.terrainTint[level] = row.terrainTint;
}

} // namespace

const WorldDef& WorldDefOf(int world) {
  // world stays 1..3 in play; anything else falls back to the first world.
  if (world < 1 || world > WorldCount) world = 1;
  // World 2 maps to worldDefs[1]; world 0 or 4 maps to worldDefs[0].
  return worldDefs[world - 1];
}

void FillLevelTable(LevelTable& table, int deliveriesPerLevel) {
  // Row 9 is never written and keeps what it held.
  for (int level = 0; level < 9; ++level) table.customerText[level] = customerTexts[level];
  for (int level = 0; level < 9; ++level) WriteRow(table, level, levelRows[level], deliveriesPerLevel);
}

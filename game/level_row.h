// The current level's row of the level table, with the level number and the
// counts clamped to the tables' bounds so that no step can read past them.
#pragma once
#include "game/state.h"

inline int CurrentRow(const Game& game) {
  if (game.level < 0) return 0;
  if (game.level >= LevelRows) return LevelRows - 1;
  return game.level;
}

inline int CurrentFlyerBaseY(const Game& game) { return game.levels.flyerBaseY[CurrentRow(game)]; }

// How many of Flyer 1..8 move this level, 0..8.
inline int CurrentFlyerCount(const Game& game) {
  const int count = game.levels.flyerCount[CurrentRow(game)];
  if (count < 0) return 0;
  if (count > FlyerSlots - 1) return FlyerSlots - 1;
  return count;
}

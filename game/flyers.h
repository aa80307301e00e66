// Flyers (the AlienBug and Flyer 1..8), clouds and the bonus item.
#pragma once
#include "game/state.h"

// WorldLoad placements, each in its place of WorldLoad's order.
void PlaceBonusItem(Game& game);
void PlaceClouds(Game& game);
void PlaceFlyers(Game& game);
// LevelStart: the heights of the first two flyers.
void LevelStartFlyers(Game& game);

// PlayFrame steps, in this order after the ship is drawn.
void AlienBugMove(Game& game);
void FlyerStep(Game& game);
void BonusItemStep(Game& game);
void CloudStep(Game& game);

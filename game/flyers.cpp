#include "game/flyers.h"

void PlaceBonusItem(Game&) {}
void PlaceClouds(Game&) {}
void PlaceFlyers(Game&) {}
void LevelStartFlyers(Game&) {}
void AlienBugMove(Game&) {}
void FlyerStep(Game&) {}
void BonusItemStep(Game&) {}
void CloudStep(Game&) {}

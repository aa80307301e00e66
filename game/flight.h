// The ship's flight: gravity, the pilot's controls with the thruster flames,
// the landing gear, the speed limit, wind and movement, and the ship picture.
// The ship never moves on the screen; these steps change the state that the
// world is drawn around.
#pragma once
#include "game/state.h"

void GravityStep(Game& game);
void ControlsStep(Game& game);
void ShipStep(Game& game);

// Lowers a raised gear or raises a lowered one, with its sound when the gear
// channel is idle.
void GearToggle(Game& game);

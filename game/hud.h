// The HUD strip along the top of the screen and the customer's message.
#pragma once
#include "game/state.h"

// Draws the HUD and works out jobSeconds; leaves white, alpha 1, rotation 0, scale 1.
void HudPanel(Game& game);
// The customer's portrait, bubble and text, and the radio call once per level;
// the caller runs it only while deliveredCount is 0 (it draws nothing otherwise).
void CustomerMessage(Game& game);

// The health bar: its colour before the drawing layer clamps it, and its
// width, negative once health is below -1 (drawn to the left of its corner).
Rgb HealthBarColour(int health);
int HealthBarWidth(int health);
// Whole seconds from the jobClock stamp to `now`, across a wrap of the clock.
int JobSecondsSince(int now, int jobClock);

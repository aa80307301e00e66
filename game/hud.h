// The HUD strip along the top of the screen and the customer's message.
#pragma once
#include "game/state.h"

// Draws the HUD and works out jobSeconds; leaves white, alpha 1, rotation 0, scale 1.
void HudPanel(Game& game);
// The customer's portrait, bubble and text, and the radio call once per level;
// the caller runs it only while deliveredCount is 0.
void CustomerMessage(Game& game);

#include "game/hud.h"

void HudPanel(Game&) {}
void CustomerMessage(Game&) {}

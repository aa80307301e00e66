// Fog, rain, snow and storm.
#pragma once
#include "game/state.h"

void WeatherSetup(Game& game); // WorldLoad: both seeding passes
void WeatherStep(Game& game);  // PlayFrame, after the foreground layer

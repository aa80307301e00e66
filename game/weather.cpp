#include "game/weather.h"

void WeatherSetup(Game&) {}
void WeatherStep(Game&) {}

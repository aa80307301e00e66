// Full-screen pictures, the HUD strip, the speech bubble, the weather
// overlays and the customers' portraits.
#pragma once
#include <string>

void WriteScreens(const std::string& gameDir);
void WritePortraits(const std::string& gameDir);

// The far background tiles "tausta1-3.jpg" and the near foreground tiles
// "etu1-3.png" of each world.
#pragma once
#include <string>

void WriteBackgroundTiles(const std::string& gameDir, int world);
void WriteForegroundTiles(const std::string& gameDir, int world);

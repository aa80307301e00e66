// The small pictures of "gfx/misc/": pads, platforms, cargo, flyers, bonus
// items, cloud, flame, flare and the base's wrench.
#pragma once
#include <string>

void WriteSprites(const std::string& gameDir);

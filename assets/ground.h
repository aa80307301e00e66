// The ground line of each world: the height of the solid ground (relative to
// the terrain tiles' centre line, y down) at every x of the 3072-px loop,
// shaped flat under the home base and the four platforms.
#pragma once
#include "assets/world_layout.h"
#include <vector>

struct Building {
  int u0, u1;   // loop x range, u1 exclusive (may pass the loop end)
  float top;    // roof height
  int style;    // facade look
};

struct Ground {
  std::vector<float> top;          // LoopWidth entries
  std::vector<Building> buildings; // city only
};

Ground MakeGround(int world); // world 0..2 (desert, winter, city)

// Pads of a world in loop coordinates.
struct PadPlace {
  float u;
  float y;
  bool isBase;
};
std::vector<PadPlace> PadPlaces(int world);
int WrapU(int u);

// The 13 ship pictures: the cargo ship turning from facing right (0) to
// facing left (12), ray-cast from a small model of ellipsoids.
#pragma once
#include "assets/canvas.h"
#include <string>

constexpr int ShipFrames = 13;
constexpr int ShipPictureSize = 128;
// How far below the picture centre the landing feet reach.
constexpr int ShipFootDepth = 52;

Canvas PaintShipFrame(int frame);
void WriteShipFrames(const std::string& gameDir);

// Per-pixel collision tests between two pictures.
//
// Each picture is placed with its anchor at its position, turned and scaled
// as given; the test reports 1 when a pixel of one picture with alpha >= 128
// covers the same screen pixel as such a pixel of the other. "Covers" means
// exactly what the software renderer would draw for that picture.
#pragma once
#include "platform/types.h"

int TestPixelCollision(TImage a, int ax, int ay, int aframe, TImage b, int bx, int by, int bframe);
int TestPixelCollisionTransformed(TImage a, int ax, int ay, int aframe, double arot, double asx, double asy,
                                  TImage b, int bx, int by, int bframe, double brot, double bsx,
                                  double bsy);
void ClearCollisionLayers(int mask);

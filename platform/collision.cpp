#include "platform/collision.h"
int TestPixelCollision(TImage, int, int, int, TImage, int, int, int) { return 0; }
int TestPixelCollisionTransformed(TImage, int, int, int, double, double, double, TImage, int, int, int,
                                  double, double, double) { return 0; }
void ClearCollisionLayers(int) {}

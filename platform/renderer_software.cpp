#include "platform/renderer.h"
Renderer* SoftwareRenderer() { return nullptr; }

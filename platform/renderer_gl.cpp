#include "platform/renderer.h"
Renderer* OpenGLRenderer() { return nullptr; }

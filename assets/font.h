// Big lettering for the screens: a 5x7 dot font drawn with rounded cells.
#pragma once
#include "assets/canvas.h"
#include <string>

// Draws text with its top-left at (x, y); `cell` is the size of one dot.
void DrawText(Canvas& c, const std::string& text, float x, float y, float cell, const Paint& paint,
              float opacity = 1.0f);
float TextWidth(const std::string& text, float cell);
// Centred on x, with a soft dark shadow under it.
void DrawTitle(Canvas& c, const std::string& text, float cx, float y, float cell, const Paint& paint,
               Color shadow);

// BuiltInFont: our own 8 x 14 bitmap font for bytes 32 to 255 (printable
// ASCII and Latin-1). Glyphs are white pictures with their anchor at the
// top-left corner; each character advances the pen by FontAdvance pixels.
#pragma once
#include "platform/images.h"

constexpr int FontAdvance = 8;
constexpr int FontCellHeight = 14;

// The glyph of a byte; nullptr for bytes that draw nothing (space, controls).
const ImageData* BuiltInGlyph(unsigned char code);
// Whether pixel (x, y) of the byte's 8 x 14 cell is set.
bool GlyphPixel(unsigned char code, int x, int y);

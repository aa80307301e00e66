// The built-in font: every printable ASCII and Latin-1 byte has its own
// visible glyph, inside a cell that keeps lines and neighbours apart.
#include "platform/font.h"
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

std::string Picture(unsigned char code) {
  std::string s;
  for (int y = 0; y < FontCellHeight; ++y)
    for (int x = 0; x < FontAdvance; ++x) s += GlyphPixel(code, x, y) ? '#' : '.';
  return s;
}

bool Printable(int c) { return (c > 32 && c < 127) || (c > 160 && c < 256); }

TEST(BuiltInFont, FitsTheRowsAndColumnsTheScreensUse) {
  EXPECT_EQ(FontAdvance, 8);
  EXPECT_LE(FontCellHeight, 16); // high-score rows stand 18 px apart
  EXPECT_LE(80 * FontAdvance, 1024 - 80); // a customer text from x 80
}

TEST(BuiltInFont, EveryPrintableByteHasItsOwnVisibleGlyph) {
  std::map<std::string, int> seen;
  for (int c = 0; c < 256; ++c) {
    if (!Printable(c)) continue;
    const std::string pic = Picture(static_cast<unsigned char>(c));
    EXPECT_NE(pic.find('#'), std::string::npos) << "byte " << c << " draws nothing";
    const auto [it, fresh] = seen.emplace(pic, c);
    EXPECT_TRUE(fresh) << "bytes " << it->second << " and " << c << " look the same";
  }
}

TEST(BuiltInFont, GlyphsLeaveAGapToTheirNeighbours) {
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < FontCellHeight; ++y) {
      EXPECT_FALSE(GlyphPixel(static_cast<unsigned char>(c), 0, y)) << c;
      EXPECT_FALSE(GlyphPixel(static_cast<unsigned char>(c), FontAdvance - 1, y)) << c;
    }
}

TEST(BuiltInFont, SpacesAndControlBytesDrawNothing) {
  for (int c : {0, 9, 10, 13, 31, 32, 160}) EXPECT_EQ(BuiltInGlyph(static_cast<unsigned char>(c)), nullptr) << c;
  EXPECT_NE(BuiltInGlyph(0x7F), nullptr); // shown as a box so odd name bytes stay visible
  EXPECT_FALSE(GlyphPixel('A', -1, 0));
  EXPECT_FALSE(GlyphPixel('A', 0, FontCellHeight));
}

} // namespace

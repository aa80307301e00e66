// Picture decoders: whole files in memory to 0xAARRGGBB pixels.
//
// Each returns false on anything it cannot decode (truncated, corrupt, too
// large) and never lets a library error escape or abort the program.
#pragma once
#include <cstdint>
#include <vector>

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row by row
};

// Pictures larger than this on either side are refused as corrupt.
constexpr int MaxPictureSide = 8192;

bool DecodePng(const std::vector<std::uint8_t>& file, DecodedPicture& out);
bool DecodeJpeg(const std::vector<std::uint8_t>& file, DecodedPicture& out);

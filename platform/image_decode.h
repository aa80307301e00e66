// Picture decoders: whole files in memory to 0xAARRGGBB pixels.
//
// Each returns false on anything it cannot decode (truncated, corrupt, too
// large, the last marked in the result) and never lets a library error escape
// or abort the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row by row
  // Set when a picture is refused for its size alone (over MaxPictureSide or
  // the pixels allowed), not for damage.
  bool tooLarge = false;
};

// Pictures larger than this on either side are refused as corrupt; the
// game's own are at most 1680 pixels on a side.
constexpr int MaxPictureSide = 4096;
// Picture files larger than this are refused before they are read.
constexpr std::int64_t MaxPictureFileBytes = 64LL << 20;

// Both read the header first and refuse a picture over MaxPictureSide on a
// side before anything is decoded, so a small file that declares a huge
// picture costs next to nothing. `maxPixels` bounds the memory that decoding
// may take, in pixels of 4 bytes: the picture's own and, for a progressive
// JPEG, its coefficients while it decodes.
bool DecodePng(const std::vector<std::uint8_t>& file, DecodedPicture& out,
               std::size_t maxPixels = std::size_t(MaxPictureSide) * MaxPictureSide);
bool DecodeJpeg(const std::vector<std::uint8_t>& file, DecodedPicture& out,
                std::size_t maxPixels = std::size_t(MaxPictureSide) * MaxPictureSide);

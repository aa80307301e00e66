// Small JPEG files made in memory for the picture tests and the fuzz seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio> // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace picture_fixtures {

// A JPEG of 1 (grey) or 3 (RGB) components, written by libjpeg: flat grey,
// which stays a few KB at any size, or a gradient that gives its blocks
// something to code.
inline std::vector<std::uint8_t> Jpeg(int width, int height, int components, bool progressive, bool gradient) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components), 0x80);
  for (int y = 0; y < height; ++y) {
    if (gradient)
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE(i * 5 + std::size_t(y) * 11);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

} // namespace picture_fixtures

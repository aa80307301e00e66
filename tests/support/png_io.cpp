// PNG files for screenshots and reference pictures in tests.
#include "tests/support/replay.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Closes the stream when the File holder goes out of scope, so every early return below, including
// the libpng error jump in WriteFlatPng, still closes the file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// Drops the top byte of each pixel and packs the rest as RGB bytes: 0x00FF8040 becomes FF 80 40.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    rgb[i * 3 + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  // Row stride 0 tells libpng the rows are packed back to back, width * 3 bytes each.
  const int ok = png_image_write_to_stdio(&image, file.get(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // BGRA byte order, read as a uint32 on a little-endian machine, gives the same 0xAARRGGBB layout
  // that WritePng takes.
  image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
  pixels->assign(static_cast<std::size_t>(image.width) * image.height, 0);
  // On failure the pixel vector has already been resized, and width and height are left as they
  // were.
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

// Writes an 8-bit grey picture with every pixel at 0x80; the single row buffer is written once for
// each row.
bool WriteFlatPng(const std::string& path, int width, int height) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(std::size_t(width), 0x80);
  // libpng reports errors by jumping back here; the write structs are freed, and File closes the
  // stream.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 1 is fast compression.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// PNG through libpng's simplified reader, which catches libpng's own errors
// and reports them as a failed read instead of jumping out of our code.
#include "platform/image_decode.h"
#include <png.h>
#include <cstring>

bool DecodePng(const std::vector<std::uint8_t>& file, DecodedPicture& out, std::size_t maxPixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  out.tooLarge = false;
  // Beginning the read takes the header only; the size is judged before a
  // single row is inflated.
  if (file.empty() || !png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return false;
  if (image.width == 0 || image.height == 0 || image.width > MaxPictureSide ||
      image.height > MaxPictureSide || std::size_t(image.width) * image.height > maxPixels) {
    out.tooLarge = image.width != 0 && image.height != 0;
    png_image_free(&image);
    return false;
  }
  // BGRA bytes read as little-endian 32-bit words are 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels = std::move(pixels);
  return true;
}

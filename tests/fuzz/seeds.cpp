// Writes the fuzz targets' first inputs: tiny valid PNG, JPEG, WAV and Ogg
// Vorbis files, one folder each under the folder given as the argument.
#include "tests/unit/audio_fixtures.h"
#include "tests/unit/picture_fixtures.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using audio_fixtures::Bytes;

// Aborts on any failure to open or to write every byte, so the seed folder never holds a silently
// short file; a null handle stops before fwrite is reached.
void Save(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// Encodes a w by h picture with libpng's simplified API and returns the whole PNG file in memory.
Bytes Png(int w, int h, png_uint_32 format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = format;
  // PNG_IMAGE_SIZE gives width times height times the format's channels, so a 5 by 3 RGBA picture
  // takes 60 bytes.
  std::vector<std::uint8_t> pixels(std::size_t(PNG_IMAGE_SIZE(image)));
  // The byte wraps at 256, so neighbouring pixels differ: index 7 gives 259, stored as 3.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37);
  png_alloc_size_t size = 0;
  // Called with no buffer, this only stores the size the file needs; the second call then writes
  // into a buffer of exactly that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) std::abort();
  Bytes bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) std::abort();
  return bytes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string root = argv[1];
  // mkdir's result is ignored, so a folder that already exists is fine; if one cannot be made, the
  // fopen in Save fails and aborts.
  for (const char* kind : {"png", "jpeg", "wav", "ogg"}) mkdir((root + "/" + kind).c_str(), 0755);
  Save(root + "/png/rgba.png", Png(5, 3, PNG_FORMAT_RGBA));
  Save(root + "/png/grey.png", Png(9, 4, PNG_FORMAT_GRAY));
  Save(root + "/jpeg/colour.jpg", picture_fixtures::Jpeg(16, 8, 3, false, true));
  Save(root + "/jpeg/grey_progressive.jpg", picture_fixtures::Jpeg(12, 20, 1, true, true));
  Save(root + "/wav/stereo16.wav", audio_fixtures::Wav16({1, -2, 300, -400, 5000, -6000}, 2, 22050));
  audio_fixtures::WavLayout eightBit;
  eightBit.bits = 8;
  // Only the sample width is changed from the layout's defaults; the five payload bytes become the
  // whole data chunk.
  Save(root + "/wav/mono8.wav", audio_fixtures::WavFromPayload(eightBit, {0, 128, 255, 7, 9}));
  Save(root + "/ogg/sine.ogg", audio_fixtures::OggSine(300, 8000));
  return 0;
}

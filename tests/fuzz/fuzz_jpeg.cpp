// libFuzzer target for the JPEG decoder: any bytes must decode or be refused
// without a crash, a stall or unbounded memory, and a picture that decodes has
// exactly its declared pixels.
#include "platform/image_decode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  DecodedPicture picture;
  if (DecodeJpeg(file, picture) &&
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
    std::abort();
  return 0;
}

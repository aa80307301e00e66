// libFuzzer target for the WAV decoder: any bytes must decode or be refused
// without a crash, and what decodes is a whole number of frames that the file
// itself holds.
#include "platform/audio_decode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PcmSound pcm;
  if (DecodeWav(data, size, pcm) &&
      (pcm.frames <= 0 || pcm.samples.size() != std::size_t(pcm.frames) * std::size_t(pcm.channels) ||
       pcm.samples.size() > size))
    std::abort();
  return 0;
}

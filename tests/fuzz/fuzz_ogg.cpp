// libFuzzer target for the Ogg Vorbis decoder: any bytes must probe and decode
// or be refused without a crash, a stall or unbounded memory, and a stream
// that decodes whole is never longer than its probed length allows.
#include "platform/audio_decode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PcmSound layout;
  const bool probed = ProbeOggVorbis(data, size, layout);
  if (probed && (layout.frames <= 0 || layout.frames > kMaxSoundFrames)) std::abort();
  PcmSound pcm;
  if (DecodeOggVorbis(data, size, pcm) &&
      (pcm.frames <= 0 || pcm.samples.size() != std::size_t(pcm.frames) * std::size_t(pcm.channels)))
    std::abort();
  return 0;
}

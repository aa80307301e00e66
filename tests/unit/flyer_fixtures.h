// Small pictures, sounds and random-draw helpers for the flyer and weather tests.
#pragma once
#include "platform/audio.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/support/replay.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace flyer_fixtures {

inline std::string TestFile(const std::string& name) {
  // ctest runs test cases side by side, each in its own process: one file set per process.
  return std::string(CF_BINARY_DIR) + "/flyer_fixture_" + std::to_string(getpid()) + "_" + name;
}

// An opaque w x h picture of one colour (not black, which masking would drop), loaded centred.
inline TImage SolidPicture(const std::string& name, int w, int h, std::uint32_t rgb) {
  const std::string path = TestFile(name + ".png");
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                    0xFF000000u | rgb);
  if (!WritePng(path, pixels.data(), w, h)) return NullObject;
  return ImageFromFile(path, ImageFlagDynamic);
}

// A one-second 16-bit mono WAV of a quiet square wave.
inline TAudioClip ToneClip(const std::string& name, int loop) {
  const std::string path = TestFile(name + ".wav");
  const std::uint32_t rate = 22050, samples = rate, bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
  auto put16 = [&](std::uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
  out.write("RIFF", 4);
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  for (std::uint32_t i = 0; i < samples; ++i) put16(static_cast<std::uint16_t>((i / 50) % 2 ? 2000 : -2000));
  out.close();
  return AudioClipFromFile(path, loop);
}

// The draws a step is expected to make from the generator's current state,
// which is left as it was.
inline std::vector<double> PeekDraws(const std::vector<double>& ranges) {
  const std::uint32_t saved = RandomState();
  std::vector<double> values;
  for (double n : ranges) values.push_back(RandomInRange(n));
  SetRandomState(saved);
  return values;
}

// The generator's state after `count` draws from `state`.
inline std::uint32_t StateAfter(std::size_t count, std::uint32_t state) {
  const std::uint32_t saved = RandomState();
  SetRandomState(state);
  for (std::size_t n = 0; n < count; ++n) RandomInRange(1);
  const std::uint32_t after = RandomState();
  SetRandomState(saved);
  return after;
}

} // namespace flyer_fixtures

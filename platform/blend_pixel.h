// One pixel of the software renderer's colour stage: the reference every
// wider kernel must match exactly, and the ends of rows the narrow kernel
// leaves. Internal to blend_row*.cpp; static, so each file compiled for its
// own instruction set keeps its own copy.
#pragma once
#include "platform/blend_row.h"

// a * b / 255, rounded, for bytes a and b.
static inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

static inline std::uint32_t Tint(std::uint32_t texel, const Shade& s) {
  if (s.white) return texel & 0xFFFFFFu;
  return (MulDiv255((texel >> 16) & 255, s.tr) << 16) | (MulDiv255((texel >> 8) & 255, s.tg) << 8) |
         MulDiv255(texel & 255, s.tb);
}

// Coverage weight 0..256 of a texel alpha under the drawing alpha.
static inline std::uint32_t Weight(std::uint32_t texelAlpha, std::uint32_t drawAlpha) {
  const std::uint32_t a = (texelAlpha * drawAlpha) >> 8;
  return a + (a >> 7);
}

static inline std::uint32_t Mix(std::uint32_t src, std::uint32_t dst, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  const std::uint32_t rb = (((src & 0xFF00FFu) * w + (dst & 0xFF00FFu) * iw) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((src & 0xFF00u) * w + (dst & 0xFF00u) * iw) >> 8) & 0xFF00u;
  return Opaque | rb | g;
}

static inline std::uint32_t AddSaturated(std::uint32_t src, std::uint32_t dst, std::uint32_t w) {
  std::uint32_t rb = (dst & 0xFF00FFu) + ((((src & 0xFF00FFu) * w) >> 8) & 0xFF00FFu);
  std::uint32_t g = (dst & 0xFF00u) + ((((src & 0xFF00u) * w) >> 8) & 0xFF00u);
  const std::uint32_t rbOver = rb & 0x01000100u;
  rb = (rb | (rbOver - (rbOver >> 8))) & 0xFF00FFu;
  g = (g | (g & 0x10000u ? 0xFF00u : 0u)) & 0xFF00u;
  return Opaque | rb | g;
}

static inline void PutWeighted(int mode, std::uint32_t& dst, std::uint32_t rgb, std::uint32_t w) {
  switch (mode) {
    case 0: dst = Opaque | rgb; break;
    case 1: if (w >= 128) dst = Opaque | rgb; break;
    case 2: if (w == 256) dst = Opaque | rgb; else if (w) dst = Mix(rgb, dst, w); break;
    default: if (w) dst = AddSaturated(rgb, dst, w); break;
  }
}

static inline void PutPixel(int mode, std::uint32_t& dst, std::uint32_t texel, const Shade& shade) {
  PutWeighted(mode, dst, Tint(texel, shade), Weight(texel >> 24, shade.alpha));
}

// The software renderer's colour stage: texels tinted by the drawing colour,
// weighted by their alpha times the drawing alpha, and blended onto a row of
// the frame. All arithmetic is on bytes and gives the same result pixel by
// pixel or 4, 8 or 16 pixels at a time (SSE2, AVX2, AVX-512: the widest the
// processor runs).
#pragma once
#include <cstdint>

constexpr std::uint32_t Opaque = 0xFF000000u;

struct Shade {
  std::uint32_t tr = 255, tg = 255, tb = 255; // tint 0..255
  std::uint32_t alpha = 256;                  // 0..256
  bool white = true;                          // tint (255, 255, 255)
};

// Blend modes by index: 0 solid, 1 alpha test, 2 translucent, 3 additive.
// src holds n texels (0xAARRGGBB) for dst[0..n).
void BlendRow(int mode, std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade);
// Filled shapes, lines and points draw an opaque white texel; its tinted
// colour and weight are worked out once per call.
struct FillColour {
  std::uint32_t rgb = 0, weight = 0;
};
FillColour MakeFillColour(const Shade& shade);
// One pixel of it (lines).
void PutFill(int mode, std::uint32_t& dst, const FillColour& colour);
// Runs of pixels on separate rows (an ellipse's, a line's), filled with one
// set-up: shapes of many short rows spend most of their time on the ends
// of rows rather than in them.
struct FillRun {
  std::uint32_t* dst;
  int n;
};
void FillRuns(int mode, const FillRun* runs, int count, const FillColour& colour);

// The kernel sets this processor runs: 0 is the pixel-by-pixel reference,
// the last the widest, which is the one in use unless tests choose another
// (-1 goes back to the widest).
int BlendKernelCount();
const char* BlendKernelName(int k);
void UseBlendKernels(int k);

// The blending kernels for wider registers give exactly what the one-pixel
// path gives, for every blend mode, tint and alpha, also across the
// shortcuts for fully opaque and fully clear texels and the masked ends of
// short rows.
#include "platform/blend_row.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<std::uint32_t> Texels(std::mt19937& rng, int n) {
  std::vector<std::uint32_t> v(static_cast<size_t>(n));
  int kind = 0;
  for (int i = 0; i < n; ++i) {
    // Runs of opaque and of clear texels too, as long as the widest register.
    if (i % (n % 2 ? 4 : 16) == 0) kind = int(rng() % 4);
    std::uint32_t t = rng();
    if (kind == 0) t |= 0xFF000000u;
    if (kind == 1) t &= 0x00FFFFFFu;
    v[size_t(i)] = t;
  }
  return v;
}

// Every kernel set this processor runs against the pixel-by-pixel one (set
// 0), on rows of every length up to 40 so each width meets its row ends.
TEST(BlendRow, EveryKernelSetMatchesThePixelByPixelReference) {
  ASSERT_GE(BlendKernelCount(), 1);
  const Shade shades[] = {Shade{}, Shade{255, 255, 255, 128, true}, Shade{200, 40, 0, 256, false},
                          Shade{10, 255, 90, 77, false}, Shade{255, 255, 255, 0, true}};
  for (int k = 1; k < BlendKernelCount(); ++k) {
    std::mt19937 rng(7);
    for (int mode = 0; mode < 4; ++mode)
      for (const Shade& shade : shades)
        for (int run = 0; run < 20; ++run) {
          const int n = 1 + int(rng() % 40);
          const std::vector<std::uint32_t> src = Texels(rng, n);
          std::vector<std::uint32_t> wide(static_cast<size_t>(n)), single;
          for (auto& d : wide) d = 0xFF000000u | (rng() & 0xFFFFFF);
          single = wide;
          UseBlendKernels(k);
          BlendRow(mode, wide.data(), src.data(), n, shade);
          UseBlendKernels(0);
          BlendRow(mode, single.data(), src.data(), n, shade);
          ASSERT_EQ(wide, single) << BlendKernelName(k) << " mode " << mode << " alpha " << shade.alpha;
          // A fill as one row, and as runs of every length up to n one
          // after another, against the fill pixel by pixel.
          for (auto& d : wide) d = 0xFF000000u | (rng() & 0xFFFFFF);
          std::vector<std::uint32_t> row = wide;
          single = wide;
          const FillColour colour = MakeFillColour(shade);
          std::vector<FillRun> runs;
          for (int at = 0, len = 1; at < n; at += len, ++len)
            runs.push_back(FillRun{&wide[size_t(at)], std::min(len, n - at)});
          UseBlendKernels(k);
          FillRuns(mode, runs.data(), int(runs.size()), colour);
          const FillRun whole{row.data(), n};
          FillRuns(mode, &whole, 1, colour);
          UseBlendKernels(0);
          for (int i = 0; i < n; ++i) PutFill(mode, single[size_t(i)], colour);
          ASSERT_EQ(wide, single) << BlendKernelName(k) << " runs, mode " << mode << " alpha " << shade.alpha;
          ASSERT_EQ(row, single) << BlendKernelName(k) << " row, mode " << mode << " alpha " << shade.alpha;
        }
  }
  UseBlendKernels(-1);
}

} // namespace

// The four- and eight-pixels-at-a-time blending gives exactly what the
// one-pixel path gives, for every blend mode, tint and alpha, also across
// the shortcuts for fully opaque and fully clear texels and the masked ends
// of short runs.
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
    if (i % 4 == 0) kind = int(rng() % 4); // runs of opaque and of clear texels too
    std::uint32_t t = rng();
    if (kind == 0) t |= 0xFF000000u;
    if (kind == 1) t &= 0x00FFFFFFu;
    v[size_t(i)] = t;
  }
  return v;
}

TEST(BlendRow, WideAndSinglePixelPathsAgree) {
  std::mt19937 rng(7);
  const Shade shades[] = {Shade{}, Shade{255, 255, 255, 128, true}, Shade{200, 40, 0, 256, false},
                          Shade{10, 255, 90, 77, false}, Shade{255, 255, 255, 0, true}};
  for (int mode = 0; mode < 4; ++mode)
    for (const Shade& shade : shades)
      for (int run = 0; run < 20; ++run) {
        const int n = 1 + int(rng() % 40);
        const std::vector<std::uint32_t> src = Texels(rng, n);
        std::vector<std::uint32_t> wide(static_cast<size_t>(n)), single;
        for (auto& d : wide) d = 0xFF000000u | (rng() & 0xFFFFFF);
        single = wide;
        BlendRow(mode, wide.data(), src.data(), n, shade);
        for (int i = 0; i < n; ++i) BlendRow(mode, &single[size_t(i)], &src[size_t(i)], 1, shade);
        ASSERT_EQ(wide, single) << "mode " << mode << " alpha " << shade.alpha;
        for (auto& d : wide) d = 0xFF000000u | (rng() & 0xFFFFFF);
        single = wide;
        const FillColour colour = MakeFillColour(shade);
        FillRow(mode, wide.data(), n, colour);
        for (int i = 0; i < n; ++i) PutFill(mode, single[size_t(i)], colour);
        ASSERT_EQ(wide, single) << "fill, mode " << mode << " alpha " << shade.alpha;
        // The same fill as runs of every length up to n, one after another.
        for (auto& d : wide) d = 0xFF000000u | (rng() & 0xFFFFFF);
        single = wide;
        std::vector<FillRun> runs;
        for (int at = 0, len = 1; at < n; at += len, ++len) runs.push_back(FillRun{&wide[size_t(at)], std::min(len, n - at)});
        FillRuns(mode, runs.data(), int(runs.size()), colour);
        for (int i = 0; i < n; ++i) PutFill(mode, single[size_t(i)], colour);
        ASSERT_EQ(wide, single) << "runs, mode " << mode << " alpha " << shade.alpha;
      }
}

} // namespace

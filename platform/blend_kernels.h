// The colour stage written once for any vector width. Each blend_<isa>.cpp
// file describes its registers in a small traits struct V and instantiates
// these templates compiled for that instruction set alone; blend_row.cpp
// picks the widest set the processor runs.
//
// Each pixel is widened to four 16-bit lanes (b, g, r, a); every product
// below stays under 65536, so the lanes hold exactly the one-pixel results
// of blend_pixel.h.
//
// V provides: R (register), Lanes (pixels per register), Masked (whether
// the ends of rows go through masked loads and stores: TailMask, LoadMasked,
// StoreMasked), Load, Store, Zero, Set32, Set16, Set64, Lo8, Hi8 (bytes of
// the low / high pixels widened), PackU, PackS, Mul16, Add16, Sub16, Shr16,
// Or, And, Select (bytes of a where keep is all ones, else of b), AlphaSpread (each pixel's alpha lane to its four lanes),
// Gt16 (all ones where a > b), AddSat8, AllEqual32.
#pragma once
#include "platform/blend_pixel.h"

struct BlendKernelSet {
  const char* name;
  void (*blendRow[4][2])(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade); // [mode][white]
  void (*fillRuns[4])(const FillRun* runs, int count, const FillColour& colour);                    // [mode]
};

// The kernel sets compiled in (nullptr where the compiler could not build
// one); whether the processor runs them is the caller's to check.
const BlendKernelSet* Sse2BlendKernels();
const BlendKernelSet* Avx2BlendKernels();
const BlendKernelSet* Avx512BlendKernels();

template <class V>
struct ShadeLanes {
  using R = typename V::R;
  R zero, tint, alpha, c256, c127, opaque;
  explicit ShadeLanes(const Shade& s)
      : zero(V::Zero()),
        tint(V::Set64(s.tb | (std::uint64_t(s.tg) << 16) | (std::uint64_t(s.tr) << 32) | (std::uint64_t(255) << 48))),
        alpha(V::Set16(int(s.alpha))),
        c256(V::Set16(256)),
        c127(V::Set16(127)),
        opaque(V::Set32(Opaque)) {}
};

template <class V>
inline typename V::R MulDiv255Wide(typename V::R a, typename V::R b) {
  const typename V::R t = V::Add16(V::Mul16(a, b), V::Set16(128));
  return V::template Shr16<8>(V::Add16(t, V::template Shr16<8>(t)));
}

template <class V>
inline typename V::R WeightWide(typename V::R texel, const ShadeLanes<V>& l) {
  const typename V::R a = V::template Shr16<8>(V::Mul16(V::AlphaSpread(texel), l.alpha));
  return V::Add16(a, V::template Shr16<7>(a));
}

template <class V, bool White>
inline typename V::R Tinted(typename V::R wide, const ShadeLanes<V>& l) {
  return White ? wide : MulDiv255Wide<V>(wide, l.tint);
}

template <class V, int Mode, bool White>
inline typename V::R BlendWide(typename V::R s, typename V::R d, const ShadeLanes<V>& l) {
  using R = typename V::R;
  const R slo = Tinted<V, White>(V::Lo8(s, l.zero), l), shi = Tinted<V, White>(V::Hi8(s, l.zero), l);
  if (Mode == 0) return V::Or(V::PackU(slo, shi), l.opaque);
  const R wlo = WeightWide<V>(slo, l), whi = WeightWide<V>(shi, l);
  if (Mode == 1) {
    const R keep = V::PackS(V::Gt16(wlo, l.c127), V::Gt16(whi, l.c127));
    return V::Select(keep, V::Or(V::PackU(slo, shi), l.opaque), d);
  }
  if (Mode == 2) {
    const auto mix = [&](R src, R dst, R w) {
      return V::template Shr16<8>(V::Add16(V::Mul16(src, w), V::Mul16(dst, V::Sub16(l.c256, w))));
    };
    return V::Or(V::PackU(mix(slo, V::Lo8(d, l.zero), wlo), mix(shi, V::Hi8(d, l.zero), whi)), l.opaque);
  }
  const R lo = V::template Shr16<8>(V::Mul16(slo, wlo)), hi = V::template Shr16<8>(V::Mul16(shi, whi));
  return V::Or(V::AddSat8(d, V::PackU(lo, hi)), l.opaque);
}

// Rows of pictures and of the frame lie one after another in memory, and
// rows are drawn in order: fetching ahead along the memory carries on into
// the next row, where the processor's own prefetching stops at the page
// boundary (a row of the frame is one page).
constexpr int PrefetchAhead = 640; // pixels
inline void Prefetch(const std::uint32_t* src, std::uint32_t* dst) {
  __builtin_prefetch(src + PrefetchAhead);
  __builtin_prefetch(dst + PrefetchAhead, 1);
}

template <class V, int Mode, bool White>
void BlendRowWide(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  using R = typename V::R;
  const ShadeLanes<V> l(shade);
  // Whole registers of opaque or clear texels skip the blending arithmetic:
  // at full drawing alpha the first simply replace (but add, in additive
  // mode), the second leave the frame alone.
  const bool shortcuts = Mode >= 1 && shade.alpha == 256;
  int i = 0;
  for (; i + V::Lanes <= n; i += V::Lanes) {
    Prefetch(src + i, dst + i);
    const R s = V::Load(src + i);
    if (shortcuts) {
      const R a = V::And(s, l.opaque);
      if (V::AllEqual32(a, l.zero)) continue;
      if (Mode != 3 && V::AllEqual32(a, l.opaque)) {
        V::Store(dst + i, White ? s : V::PackU(Tinted<V, White>(V::Lo8(s, l.zero), l), Tinted<V, White>(V::Hi8(s, l.zero), l)));
        continue;
      }
    }
    V::Store(dst + i, BlendWide<V, Mode, White>(s, Mode == 0 ? l.zero : V::Load(dst + i), l));
  }
  if constexpr (V::Masked) {
    if (i < n) {
      const auto m = V::TailMask(n - i);
      V::StoreMasked(dst + i, m,
                     BlendWide<V, Mode, White>(V::LoadMasked(src + i, m), V::LoadMasked(dst + i, m), l));
    }
  } else {
    for (; i < n; ++i) PutPixel(Mode, dst[i], src[i], shade);
  }
}

constexpr int RunsAhead = 16;

// A constant source: its products are worked out once for all the runs.
template <class V, int Mode>
void FillRunsWide(const FillRun* runs, int count, const FillColour& colour) {
  using R = typename V::R;
  const R zero = V::Zero(), opaque = V::Set32(Opaque), src = V::Set32(Opaque | colour.rgb);
  const R sw = V::Mul16(V::Lo8(src, zero), V::Set16(int(colour.weight)));
  const R iw = V::Set16(int(256 - colour.weight));
  const R added = V::PackU(V::template Shr16<8>(sw), V::template Shr16<8>(sw));
  const auto fill = [&](R d) {
    if (Mode <= 1) return src;
    if (Mode == 3) return V::Or(V::AddSat8(d, added), opaque);
    const R lo = V::template Shr16<8>(V::Add16(sw, V::Mul16(V::Lo8(d, zero), iw)));
    const R hi = V::template Shr16<8>(V::Add16(sw, V::Mul16(V::Hi8(d, zero), iw)));
    return V::Or(V::PackU(lo, hi), opaque);
  };
  for (int r = 0; r < count; ++r) {
    // Runs lie on different rows (a steep line's on a new row each): their
    // addresses are known ahead, so fetching them early overlaps the waits.
    if (r + RunsAhead < count) __builtin_prefetch(runs[r + RunsAhead].dst, 1);
    std::uint32_t* p = runs[r].dst;
    const int n = runs[r].n;
    if (n == 1) { // a steep line's: a register-wide access would cost more than it saves
      PutWeighted(Mode, *p, colour.rgb, colour.weight);
      continue;
    }
    int i = 0;
    for (; i + V::Lanes <= n; i += V::Lanes) {
      __builtin_prefetch(p + i + PrefetchAhead, 1);
      V::Store(p + i, fill(Mode <= 1 ? zero : V::Load(p + i)));
    }
    if constexpr (V::Masked) {
      if (i < n) {
        const auto m = V::TailMask(n - i);
        V::StoreMasked(p + i, m, fill(Mode <= 1 ? zero : V::LoadMasked(p + i, m)));
      }
    } else {
      for (; i < n; ++i) PutWeighted(Mode, p[i], colour.rgb, colour.weight);
    }
  }
}

template <class V>
const BlendKernelSet* MakeBlendKernels(const char* name) {
  static const BlendKernelSet set = {
      name,
      {{BlendRowWide<V, 0, false>, BlendRowWide<V, 0, true>},
       {BlendRowWide<V, 1, false>, BlendRowWide<V, 1, true>},
       {BlendRowWide<V, 2, false>, BlendRowWide<V, 2, true>},
       {BlendRowWide<V, 3, false>, BlendRowWide<V, 3, true>}},
      {FillRunsWide<V, 0>, FillRunsWide<V, 1>, FillRunsWide<V, 2>, FillRunsWide<V, 3>}};
  return &set;
}

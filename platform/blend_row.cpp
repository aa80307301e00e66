#include "platform/blend_row.h"
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

//---- one pixel (the reference; also the tail of every row) -------------------

// a * b / 255, rounded, for bytes a and b.
inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline std::uint32_t Tint(std::uint32_t texel, const Shade& s) {
  if (s.white) return texel & 0xFFFFFFu;
  return (MulDiv255((texel >> 16) & 255, s.tr) << 16) | (MulDiv255((texel >> 8) & 255, s.tg) << 8) |
         MulDiv255(texel & 255, s.tb);
}

// Coverage weight 0..256 of a texel alpha under the drawing alpha.
inline std::uint32_t Weight(std::uint32_t texelAlpha, std::uint32_t drawAlpha) {
  const std::uint32_t a = (texelAlpha * drawAlpha) >> 8;
  return a + (a >> 7);
}

inline std::uint32_t Mix(std::uint32_t src, std::uint32_t dst, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  const std::uint32_t rb = (((src & 0xFF00FFu) * w + (dst & 0xFF00FFu) * iw) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((src & 0xFF00u) * w + (dst & 0xFF00u) * iw) >> 8) & 0xFF00u;
  return Opaque | rb | g;
}

inline std::uint32_t AddSaturated(std::uint32_t src, std::uint32_t dst, std::uint32_t w) {
  std::uint32_t rb = (dst & 0xFF00FFu) + ((((src & 0xFF00FFu) * w) >> 8) & 0xFF00FFu);
  std::uint32_t g = (dst & 0xFF00u) + ((((src & 0xFF00u) * w) >> 8) & 0xFF00u);
  const std::uint32_t rbOver = rb & 0x01000100u;
  rb = (rb | (rbOver - (rbOver >> 8))) & 0xFF00FFu;
  g = (g | (g & 0x10000u ? 0xFF00u : 0u)) & 0xFF00u;
  return Opaque | rb | g;
}

inline void PutWeighted(int mode, std::uint32_t& dst, std::uint32_t rgb, std::uint32_t w) {
  switch (mode) {
    case 0: dst = Opaque | rgb; break;
    case 1: if (w >= 128) dst = Opaque | rgb; break;
    case 2: if (w == 256) dst = Opaque | rgb; else if (w) dst = Mix(rgb, dst, w); break;
    default: if (w) dst = AddSaturated(rgb, dst, w); break;
  }
}

inline void PutPixel(int mode, std::uint32_t& dst, std::uint32_t texel, const Shade& shade) {
  PutWeighted(mode, dst, Tint(texel, shade), Weight(texel >> 24, shade.alpha));
}

#if defined(__SSE2__)

//---- four pixels at a time ---------------------------------------------------
// Each pixel is widened to four 16-bit lanes (b, g, r, a); every product
// below stays under 65536, so the lanes hold exactly the one-pixel results.

struct Lanes {
  __m128i zero, tint, alpha, c256, c127, opaque;
  explicit Lanes(const Shade& s)
      : zero(_mm_setzero_si128()),
        tint(_mm_set_epi16(255, short(s.tr), short(s.tg), short(s.tb), 255, short(s.tr), short(s.tg), short(s.tb))),
        alpha(_mm_set1_epi16(short(s.alpha))),
        c256(_mm_set1_epi16(256)),
        c127(_mm_set1_epi16(127)),
        opaque(_mm_set1_epi32(int(Opaque))) {}
};

inline __m128i MulDiv255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i WeightX8(__m128i texel, const Lanes& l) {
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(texel, 0xFF), 0xFF);
  a = _mm_srli_epi16(_mm_mullo_epi16(a, l.alpha), 8);
  return _mm_add_epi16(a, _mm_srli_epi16(a, 7));
}

template <int Mode, bool White>
inline __m128i Blend4(__m128i s, __m128i d, const Lanes& l) {
  __m128i slo = _mm_unpacklo_epi8(s, l.zero), shi = _mm_unpackhi_epi8(s, l.zero);
  if (!White) {
    slo = MulDiv255x8(slo, l.tint);
    shi = MulDiv255x8(shi, l.tint);
  }
  if (Mode == 0) return _mm_or_si128(_mm_packus_epi16(slo, shi), l.opaque);
  const __m128i wlo = WeightX8(slo, l), whi = WeightX8(shi, l);
  if (Mode == 1) {
    const __m128i keep = _mm_packs_epi16(_mm_cmpgt_epi16(wlo, l.c127), _mm_cmpgt_epi16(whi, l.c127));
    const __m128i src = _mm_or_si128(_mm_packus_epi16(slo, shi), l.opaque);
    return _mm_or_si128(_mm_and_si128(keep, src), _mm_andnot_si128(keep, d));
  }
  if (Mode == 2) {
    const __m128i dlo = _mm_unpacklo_epi8(d, l.zero), dhi = _mm_unpackhi_epi8(d, l.zero);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(slo, wlo), _mm_mullo_epi16(dlo, _mm_sub_epi16(l.c256, wlo))), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(shi, whi), _mm_mullo_epi16(dhi, _mm_sub_epi16(l.c256, whi))), 8);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), l.opaque);
  }
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(slo, wlo), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(shi, whi), 8);
  return _mm_or_si128(_mm_adds_epu8(d, _mm_packus_epi16(lo, hi)), l.opaque);
}

// Which of four texels are fully opaque (bit set per pixel) and which fully clear.
inline int OpaqueMask(__m128i s, __m128i alphaByte) {
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(s, alphaByte), alphaByte)));
}
inline int ClearMask(__m128i s, __m128i alphaByte, __m128i zero) {
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(s, alphaByte), zero)));
}

template <int Mode, bool White>
int BlendRow4(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  const Lanes l(shade);
  const __m128i alphaByte = l.opaque;
  // Whole groups of opaque or clear texels skip the blending arithmetic:
  // at full drawing alpha the first simply replace (but add, in additive
  // mode), the second leave the frame alone.
  const bool shortcuts = Mode >= 1 && shade.alpha == 256;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (shortcuts) {
      if (ClearMask(s, alphaByte, l.zero) == 15) continue;
      if (Mode != 3 && OpaqueMask(s, alphaByte) == 15) {
        __m128i out = s;
        if (!White)
          out = _mm_packus_epi16(MulDiv255x8(_mm_unpacklo_epi8(s, l.zero), l.tint),
                                 MulDiv255x8(_mm_unpackhi_epi8(s, l.zero), l.tint));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
        continue;
      }
    }
    const __m128i d = Mode == 0 ? l.zero : _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend4<Mode, White>(s, d, l));
  }
  return i;
}

#if defined(__GNUC__) && defined(__x86_64__)
//---- eight pixels at a time, where the processor has AVX2 --------------------
// The same lane arithmetic as above on 256-bit registers. Unpacking and
// packing work within each 128-bit half, so every half is one group of four
// exactly as above.
#define CF_AVX2 __attribute__((target("avx2")))

CF_AVX2 inline __m256i MulDiv255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

CF_AVX2 inline __m256i WeightX16(__m256i texel, __m256i alpha) {
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(texel, 0xFF), 0xFF);
  a = _mm256_srli_epi16(_mm256_mullo_epi16(a, alpha), 8);
  return _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
}

template <int Mode, bool White>
CF_AVX2 int BlendRow8(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = _mm256_set_epi16(255, short(shade.tr), short(shade.tg), short(shade.tb), 255, short(shade.tr),
                                        short(shade.tg), short(shade.tb), 255, short(shade.tr), short(shade.tg),
                                        short(shade.tb), 255, short(shade.tr), short(shade.tg), short(shade.tb));
  const __m256i alpha = _mm256_set1_epi16(short(shade.alpha));
  const __m256i c256 = _mm256_set1_epi16(256), c127 = _mm256_set1_epi16(127);
  const __m256i opaque = _mm256_set1_epi32(int(Opaque));
  const bool shortcuts = Mode >= 1 && shade.alpha == 256;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    const __m256i a = _mm256_and_si256(s, opaque);
    if (shortcuts) {
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
      if (Mode != 3 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == -1) {
        __m256i o = s;
        if (!White)
          o = _mm256_packus_epi16(MulDiv255x16(_mm256_unpacklo_epi8(s, zero), tint),
                                  MulDiv255x16(_mm256_unpackhi_epi8(s, zero), tint));
        _mm256_storeu_si256(out, o);
        continue;
      }
    }
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    if (!White) {
      slo = MulDiv255x16(slo, tint);
      shi = MulDiv255x16(shi, tint);
    }
    if (Mode == 0) {
      _mm256_storeu_si256(out, _mm256_or_si256(_mm256_packus_epi16(slo, shi), opaque));
      continue;
    }
    const __m256i d = _mm256_loadu_si256(out);
    const __m256i wlo = WeightX16(slo, alpha), whi = WeightX16(shi, alpha);
    __m256i r;
    if (Mode == 1) {
      const __m256i keep = _mm256_packs_epi16(_mm256_cmpgt_epi16(wlo, c127), _mm256_cmpgt_epi16(whi, c127));
      const __m256i sp = _mm256_or_si256(_mm256_packus_epi16(slo, shi), opaque);
      r = _mm256_or_si256(_mm256_and_si256(keep, sp), _mm256_andnot_si256(keep, d));
    } else if (Mode == 2) {
      const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
      const __m256i lo = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(slo, wlo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c256, wlo))), 8);
      const __m256i hi = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(shi, whi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c256, whi))), 8);
      r = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
    } else {
      const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(slo, wlo), 8);
      const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(shi, whi), 8);
      r = _mm256_or_si256(_mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi)), opaque);
    }
    _mm256_storeu_si256(out, r);
  }
  return i;
}

CF_AVX2 int FillRow8(int mode, std::uint32_t* dst, int n, const FillColour& colour) {
  const std::uint32_t rgb = colour.rgb, w = colour.weight;
  const __m256i opaque = _mm256_set1_epi32(int(Opaque));
  const __m256i src = _mm256_set1_epi32(int(Opaque | rgb));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sw = _mm256_mullo_epi16(_mm256_unpacklo_epi8(src, zero), _mm256_set1_epi16(short(w)));
  const __m256i iw = _mm256_set1_epi16(short(256 - w));
  const __m256i added = _mm256_packus_epi16(_mm256_srli_epi16(sw, 8), _mm256_srli_epi16(sw, 8));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(dst + i);
    if (mode <= 1) {
      _mm256_storeu_si256(p, src);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(p);
    if (mode == 2) {
      const __m256i lo =
          _mm256_srli_epi16(_mm256_add_epi16(sw, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), iw)), 8);
      const __m256i hi =
          _mm256_srli_epi16(_mm256_add_epi16(sw, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), iw)), 8);
      _mm256_storeu_si256(p, _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    } else {
      _mm256_storeu_si256(p, _mm256_or_si256(_mm256_adds_epu8(d, added), opaque));
    }
  }
  return i;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");

// The fill colour's products, for eight pixels at a time.
struct Fill8 {
  __m256i opaque, src, zero, sw, iw, added;
};

template <int Mode>
CF_AVX2 inline __m256i FillEight(__m256i d, const Fill8& f) {
  if (Mode <= 1) return f.src;
  if (Mode == 2) {
    const __m256i lo =
        _mm256_srli_epi16(_mm256_add_epi16(f.sw, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, f.zero), f.iw)), 8);
    const __m256i hi =
        _mm256_srli_epi16(_mm256_add_epi16(f.sw, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, f.zero), f.iw)), 8);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), f.opaque);
  }
  return _mm256_or_si256(_mm256_adds_epu8(d, f.added), f.opaque);
}

// Each run in blocks of eight; the last block of a run (or a run under
// eight pixels) is one masked load and store instead of a pixel loop.
template <int Mode>
CF_AVX2 void FillRuns8(const FillRun* runs, int count, const FillColour& colour) {
  Fill8 f;
  f.opaque = _mm256_set1_epi32(int(Opaque));
  f.src = _mm256_set1_epi32(int(Opaque | colour.rgb));
  f.zero = _mm256_setzero_si256();
  f.sw = _mm256_mullo_epi16(_mm256_unpacklo_epi8(f.src, f.zero), _mm256_set1_epi16(short(colour.weight)));
  f.iw = _mm256_set1_epi16(short(256 - colour.weight));
  f.added = _mm256_packus_epi16(_mm256_srli_epi16(f.sw, 8), _mm256_srli_epi16(f.sw, 8));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int r = 0; r < count; ++r) {
    std::uint32_t* p = runs[r].dst;
    const int n = runs[r].n;
    if (n == 1) { // a steep line's: a 32-byte access would cost more than it saves
      PutWeighted(Mode, *p, colour.rgb, colour.weight);
      continue;
    }
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      __m256i* q = reinterpret_cast<__m256i*>(p + i);
      _mm256_storeu_si256(q, FillEight<Mode>(Mode <= 1 ? f.zero : _mm256_loadu_si256(q), f));
    }
    if (i < n) {
      int* q = reinterpret_cast<int*>(p + i);
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
      _mm256_maskstore_epi32(q, mask, FillEight<Mode>(Mode <= 1 ? f.zero : _mm256_maskload_epi32(q, mask), f));
    }
  }
}

bool FillRunsWide(int mode, const FillRun* runs, int count, const FillColour& colour) {
  if (!HasAvx2) return false;
  switch (mode) {
    case 0: FillRuns8<0>(runs, count, colour); break;
    case 1: FillRuns8<1>(runs, count, colour); break;
    case 2: FillRuns8<2>(runs, count, colour); break;
    default: FillRuns8<3>(runs, count, colour); break;
  }
  return true;
}

template <int Mode, bool White>
int BlendRowWide(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  const int i = HasAvx2 && n >= 8 ? BlendRow8<Mode, White>(dst, src, n, shade) : 0;
  return i + BlendRow4<Mode, White>(dst + i, src + i, n - i, shade);
}
#else
template <int Mode, bool White>
int BlendRowWide(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  return BlendRow4<Mode, White>(dst, src, n, shade);
}
bool FillRunsWide(int, const FillRun*, int, const FillColour&) { return false; }
#endif

using Row4 = int (*)(std::uint32_t*, const std::uint32_t*, int, const Shade&);

int BlendRowSimd(int mode, std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  static const Row4 table[4][2] = {{BlendRowWide<0, false>, BlendRowWide<0, true>},
                                   {BlendRowWide<1, false>, BlendRowWide<1, true>},
                                   {BlendRowWide<2, false>, BlendRowWide<2, true>},
                                   {BlendRowWide<3, false>, BlendRowWide<3, true>}};
  return table[mode & 3][shade.white](dst, src, n, shade);
}

// A constant source: the per-pixel products are worked out once.
int FillRowSimd(int mode, std::uint32_t* dst, int n, const FillColour& colour) {
  const std::uint32_t rgb = colour.rgb, w = colour.weight;
  const __m128i opaque = _mm_set1_epi32(int(Opaque));
  const __m128i src = _mm_set1_epi32(int(Opaque | rgb));
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide = _mm_unpacklo_epi8(src, zero);
  const __m128i sw = _mm_mullo_epi16(wide, _mm_set1_epi16(short(w)));
  const __m128i iw = _mm_set1_epi16(short(256 - w));
  const __m128i added = _mm_packus_epi16(_mm_srli_epi16(sw, 8), _mm_srli_epi16(sw, 8));
  if (mode == 1 && w < 128) return n; // nothing passes the test
  int i = 0;
#if defined(CF_AVX2)
  if (HasAvx2 && n >= 8) i = FillRow8(mode, dst, n, colour);
#endif
  const auto four = [&](__m128i d) {
    if (mode <= 1) return src;
    if (mode == 2) {
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(sw, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), iw)), 8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(sw, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), iw)), 8);
      return _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
    }
    return _mm_or_si128(_mm_adds_epu8(d, added), opaque);
  };
  for (; i + 4 <= n; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, four(mode <= 1 ? zero : _mm_loadu_si128(p)));
  }
  // The last one to three pixels (short rows of small ellipses) take a pass
  // through registers too: one by one they cost as much as the whole row.
  const int rest = n - i;
  if (rest > 0) {
    const __m128i r = four(_mm_setr_epi32(int(dst[i]), rest > 1 ? int(dst[i + 1]) : 0, rest > 2 ? int(dst[i + 2]) : 0, 0));
    dst[i] = std::uint32_t(_mm_cvtsi128_si32(r));
    if (rest > 1) dst[i + 1] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(r, 4)));
    if (rest > 2) dst[i + 2] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(r, 8)));
  }
  return n;
}

#else

int BlendRowSimd(int, std::uint32_t*, const std::uint32_t*, int, const Shade&) { return 0; }
int FillRowSimd(int, std::uint32_t*, int, const FillColour&) { return 0; }
bool FillRunsWide(int, const FillRun*, int, const FillColour&) { return false; }

#endif

} // namespace

void BlendRow(int mode, std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  for (int i = BlendRowSimd(mode, dst, src, n, shade); i < n; ++i) PutPixel(mode, dst[i], src[i], shade);
}

void FillRow(int mode, std::uint32_t* dst, int n, const FillColour& colour) {
  int i = FillRowSimd(mode, dst, n, colour);
  for (; i < n; ++i) PutWeighted(mode, dst[i], colour.rgb, colour.weight);
}

void FillRuns(int mode, const FillRun* runs, int count, const FillColour& colour) {
  if (mode == 1 && colour.weight < 128) return; // nothing passes the test
  if (FillRunsWide(mode, runs, count, colour)) return;
  for (int r = 0; r < count; ++r) FillRow(mode, runs[r].dst, runs[r].n, colour);
}

FillColour MakeFillColour(const Shade& shade) {
  return FillColour{Tint(0xFFFFFFFFu, shade), Weight(255, shade.alpha)};
}

void PutFill(int mode, std::uint32_t& dst, const FillColour& colour) { PutWeighted(mode, dst, colour.rgb, colour.weight); }

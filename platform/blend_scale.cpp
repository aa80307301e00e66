/*
 * Bilinear resizing of a frame of 0xAARRGGBB pixels. Prepare must come first: it builds per-column
 * and per-row taps (a source index and an 8-bit fraction), sizes the two row caches and, when the
 * processor has AVX2, groups columns in eights for the wide path. Scale walks the output rows. It
 * resamples each needed source row horizontally once into upper_ or lower_, then blends the two
 * rows vertically by the row tap's fraction. ScaleReference applies the same
 * horizontal-then-vertical lerps pixel by pixel, without row caches or vector code.
 */
#include "platform/blend_scale.h"

#include <algorithm>
#include <cmath>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// This only says that AVX2 code is compiled in. ProcessorRunsAvx2 checks at run time whether the
// processor can run it.
#define CF_SCALE_AVX2 1
#endif

namespace {

// x + (y - x) * f / 256 on each byte of a pixel, f in 0..256.
std::uint32_t LerpPixel(std::uint32_t x, std::uint32_t y, int f) {
  // Red/blue and green/alpha are each split into two 16-bit fields. A field's products add to at
  // most 255 * 256 = 65280, so nothing carries into the next field.
  const std::uint32_t rbX = x & 0x00FF00FFu, gaX = (x >> 8) & 0x00FF00FFu;
  const std::uint32_t rbY = y & 0x00FF00FFu, gaY = (y >> 8) & 0x00FF00FFu;
  // For example, f = 64 with x byte 0 and y byte 200 gives (0 * 192 + 200 * 64) >> 8 = 50.
  const std::uint32_t keep = 256 - std::uint32_t(f), take = std::uint32_t(f);
  const std::uint32_t rb = ((rbX * keep + rbY * take) >> 8) & 0x00FF00FFu;
  const std::uint32_t ga = ((gaX * keep + gaY * take) >> 8) & 0x00FF00FFu;
  return rb | (ga << 8);
}

#if defined(__SSE2__)
// The same on 16-bit lanes: x * 256 + (y - x) * f lies in 0..65280, so the
// wrapping lane arithmetic lands on it exactly.
inline __m128i LerpLanes(__m128i x, __m128i y, __m128i f) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(x, 8), _mm_mullo_epi16(_mm_sub_epi16(y, x), f)), 8);
}

// Four pixels of x and y, weights f0..f3 (one per pixel).
inline __m128i LerpFour(__m128i x, __m128i y, __m128i fLo, __m128i fHi) {
  const __m128i zero = _mm_setzero_si128();
  // Unpacking the low 8 bytes widens pixels 0 and 1, so fLo carries their weights. fHi carries the
  // weights of pixels 2 and 3.
  const __m128i lo = LerpLanes(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero), fLo);
  const __m128i hi = LerpLanes(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero), fHi);
  return _mm_packus_epi16(lo, hi);
}

// Each pixel's weight spread over its four bytes' lanes.
inline __m128i SpreadLo(int f0, int f1) { return _mm_setr_epi16(
    short(f0), short(f0), short(f0), short(f0), short(f1), short(f1), short(f1), short(f1)); }
#endif

// Taps of n output samples over `source` input samples, sampled at centres
// and clamped to the edges.
template <typename Tap>
void MakeTaps(std::vector<Tap>& taps, int source, int n) {
  taps.resize(size_t(n));
  const double step = double(source) / double(n);
  for (int i = 0; i < n; ++i) {
    // Output and input centres are aligned. For example, with source 320 and n 640 the step is
    // 0.5, so i = 1 gives s = 0.25 (index 0, fraction 64) and i = 2 gives s = 0.75 (fraction 192).
    double s = (i + 0.5) * step - 0.5;
    s = std::clamp(s, 0.0, double(source - 1));
    int index = int(std::floor(s));
    int fraction = int(std::lround((s - index) * 256));
    // Rounding can reach 256, which is the next index at weight 0.
    if (fraction == 256) {
      ++index;
      fraction = 0;
    }
    // At the last column the second pixel lies past the row, so it is pinned with no weight. For
    // example, i = 639 above gives s = 319.25, which is clamped to 319 and given fraction 0.
    if (index >= source - 1) {
      index = source - 1;
      fraction = 0;
    }
    taps[size_t(i)] = Tap{index, fraction};
  }
}

bool ProcessorRunsAvx2() {
#if defined(CF_SCALE_AVX2)
  // The processor check runs once and is cached.
  static const bool runs = __builtin_cpu_supports("avx2");
  return runs;
#else
  return false;
#endif
}

} // namespace

void FrameScaler::UseWide(bool on) {
  // Wide is only turned on when requested and when the processor runs AVX2. The groups are then
  // rebuilt, or cleared.
  wide_ = on && ProcessorRunsAvx2();
  PrepareWide();
}

void FrameScaler::PrepareWide() {
  groups_.clear();
  // A group loads 8 source pixels at once, so sources narrower than 8 get no groups, and Scale
  // falls back to ResampleRow.
  if (!wide_ || srcWidth_ < 8) return;
  for (int i = 0; i + 8 <= dstWidth_; i += 8) {
    WideGroup g{};
    // The window starts at the group's first tap and is pulled back so that base + 8 never passes
    // the row's end.
    g.base = std::min(columns_[size_t(i)].index, srcWidth_ - 8);
    for (int k = 0; k < 8; ++k) {
      const Tap& t = columns_[size_t(i + k)];
      const int first = t.index - g.base, second = std::min(t.index + 1, srcWidth_ - 1) - g.base;
      // The wide path walks the groups from column 0 and assumes they cover the leading columns in
      // order, so it is all groups or none.
      if (first < 0 || second > 7) { // a shrinking scale spreads wider: no group at all
        groups_.clear();
        return;
      }
      g.first[k] = first;
      g.second[k] = second;
      // Unpacking bytes to words works within each 128-bit half: the low
      // words hold pixels 0, 1 (and 4, 5), the high ones 2, 3 (and 6, 7).
      const int half = k / 4, within = k % 4;
      std::int16_t* weights = within < 2 ? g.weightLo : g.weightHi;
      // Each pixel's fraction fills its four byte lanes. For example, k = 5 writes
      // weightLo[12..15].
      for (int c = 0; c < 4; ++c) weights[half * 8 + (within % 2) * 4 + c] = std::int16_t(t.fraction);
    }
    // The groups cover whole eights of output columns. Any remainder is filled per pixel in
    // ResampleRowWide.
    groups_.push_back(g);
  }
}

#if defined(CF_SCALE_AVX2)
namespace {
__attribute__((target("avx2"))) inline __m256i LerpLanes8(__m256i x, __m256i y, __m256i f) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(x, 8), _mm256_mullo_epi16(_mm256_sub_epi16(y, x), f)),
                           8);
}
__attribute__((target("avx2"))) inline __m256i LerpEight(__m256i x, __m256i y, __m256i fLo, __m256i fHi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = LerpLanes8(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), fLo);
  const __m256i hi = LerpLanes8(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), fHi);
  return _mm256_packus_epi16(lo, hi);
}
} // namespace

__attribute__((target("avx2"))) void FrameScaler::ResampleRowWide(const std::uint32_t* srcRow,
                                                                  std::uint32_t* out) const {
  int i = 0;
  for (const WideGroup& g : groups_) {
    const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcRow + g.base));
    // The permutes pick each output column's left pixel and its right pixel out of the one loaded
    // window.
    const __m256i x = _mm256_permutevar8x32_epi32(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(g.first)));
    const __m256i y = _mm256_permutevar8x32_epi32(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(g.second)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        LerpEight(x, y, _mm256_load_si256(reinterpret_cast<const __m256i*>(g.weightLo)),
                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(g.weightHi))));
    i += 8;
  }
  // Columns after the last full group use the scalar lerp with the same edge clamp.
  const int last = srcWidth_ - 1;
  for (; i < dstWidth_; ++i) {
    const Tap& t = columns_[size_t(i)];
    out[i] = LerpPixel(srcRow[t.index], srcRow[std::min(t.index + 1, last)], t.fraction);
  }
}

__attribute__((target("avx2"))) void FrameScaler::BlendRowsWide(const std::uint32_t* a, const std::uint32_t* b,
                                                                int fraction, std::uint32_t* out) const {
  // A row blend uses a single vertical fraction across the whole row.
  const __m256i f = _mm256_set1_epi16(short(fraction));
  int i = 0;
  for (; i + 8 <= dstWidth_; i += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), LerpEight(x, y, f, f));
  }
  for (; i < dstWidth_; ++i) out[i] = LerpPixel(a[i], b[i], fraction);
}
#else
// In this build ProcessorRunsAvx2 is false, so wide_ stays false and groups_ stays empty, and
// Scale never calls these two.
void FrameScaler::ResampleRowWide(const std::uint32_t* srcRow, std::uint32_t* out) const { ResampleRow(srcRow, out); }
void FrameScaler::BlendRowsWide(const std::uint32_t* a, const std::uint32_t* b, int fraction,
                                std::uint32_t* out) const {
  for (int i = 0; i < dstWidth_; ++i) out[i] = LerpPixel(a[i], b[i], fraction);
}
#endif

void FrameScaler::Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  srcWidth_ = srcWidth;
  srcHeight_ = srcHeight;
  dstWidth_ = dstWidth;
  dstHeight_ = dstHeight;
  MakeTaps(columns_, srcWidth, dstWidth);
  MakeTaps(rows_, srcHeight, dstHeight);
  // The row caches hold one output row each, already resampled horizontally.
  upper_.assign(size_t(dstWidth), 0);
  lower_.assign(size_t(dstWidth), 0);
  // Prepare enables wide whenever the processor has AVX2. UseWide can switch it off afterwards.
  wide_ = ProcessorRunsAvx2();
  PrepareWide();
}

void FrameScaler::ResampleRow(const std::uint32_t* srcRow, std::uint32_t* out) const {
  const Tap* taps = columns_.data();
  const int n = dstWidth_;
  const int last = srcWidth_ - 1;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const Tap &t0 = taps[i], &t1 = taps[i + 1], &t2 = taps[i + 2], &t3 = taps[i + 3];
    // A tap with no weight on its second pixel may stand on the last
    // column: read that column twice rather than past the row.
    const auto second = [&](const Tap& t) { return srcRow[std::min(t.index + 1, last)]; };
    const __m128i x = _mm_setr_epi32(int(srcRow[t0.index]), int(srcRow[t1.index]), int(srcRow[t2.index]),
                                     int(srcRow[t3.index]));
    const __m128i y = _mm_setr_epi32(int(second(t0)), int(second(t1)), int(second(t2)), int(second(t3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     LerpFour(x, y, SpreadLo(t0.fraction, t1.fraction), SpreadLo(t2.fraction, t3.fraction)));
  }
#endif
  for (; i < n; ++i) {
    const Tap& t = taps[i];
    out[i] = LerpPixel(srcRow[t.index], srcRow[std::min(t.index + 1, last)], t.fraction);
  }
}

void FrameScaler::Scale(const std::uint32_t* src, std::uint32_t* dst, int dstPitch) {
  const auto Resample = [this](const std::uint32_t* row, std::uint32_t* out) {
    if (!groups_.empty()) ResampleRowWide(row, out);
    else ResampleRow(row, out);
  };
  // -1 means that the cache holds no row yet.
  int upperRow = -1, lowerRow = -1; // source rows held in upper_ and lower_
  const int n = dstWidth_;
  for (int y = 0; y < dstHeight_; ++y) {
    const Tap& t = rows_[size_t(y)];
    // The second row is clamped to the last source row. The tap gives that row no weight there.
    const int want = t.index, wantNext = std::min(t.index + 1, srcHeight_ - 1);
    if (upperRow != want) {
      // Moving down one source row turns the old lower row into the upper one. The buffers are
      // swapped, so that row is not resampled again.
      if (lowerRow == want) {
        std::swap(upper_, lower_);
        std::swap(upperRow, lowerRow);
      } else {
        Resample(src + size_t(want) * size_t(srcWidth_), upper_.data());
        upperRow = want;
      }
    }
    std::uint32_t* out = dst + size_t(y) * size_t(dstPitch);
    // A zero fraction needs only the upper row, so the lower row is not resampled.
    if (t.fraction == 0) {
      std::copy(upper_.begin(), upper_.end(), out);
      continue;
    }
    if (lowerRow != wantNext) {
      Resample(src + size_t(wantNext) * size_t(srcWidth_), lower_.data());
      lowerRow = wantNext;
    }
    // The wide path blends eight pixels at a time.
    if (wide_) {
      BlendRowsWide(upper_.data(), lower_.data(), t.fraction, out);
      continue;
    }
    const std::uint32_t* a = upper_.data();
    const std::uint32_t* b = lower_.data();
    int i = 0;
#if defined(__SSE2__)
    // Without the wide path, SSE2 blends four pixels at a time. The loop below finishes the
    // remainder.
    const __m128i f = _mm_set1_epi16(short(t.fraction));
    for (; i + 4 <= n; i += 4) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LerpFour(x, yv, f, f));
    }
#endif
    for (; i < n; ++i) out[i] = LerpPixel(a[i], b[i], t.fraction);
  }
}

void FrameScaler::ScaleReference(const std::uint32_t* src, std::uint32_t* dst, int dstPitch) const {
  const int lastX = srcWidth_ - 1, lastY = srcHeight_ - 1;
  for (int y = 0; y < dstHeight_; ++y) {
    const Tap& r = rows_[size_t(y)];
    const std::uint32_t* top = src + size_t(r.index) * size_t(srcWidth_);
    // The bottom row is clamped at the last source row, where the row tap's fraction is 0.
    const std::uint32_t* bottom = src + size_t(std::min(r.index + 1, lastY)) * size_t(srcWidth_);
    for (int x = 0; x < dstWidth_; ++x) {
      const Tap& c = columns_[size_t(x)];
      const int x1 = std::min(c.index + 1, lastX);
      // The two horizontal lerps come first, then the vertical one, in the same order as Scale.
      const std::uint32_t upper = LerpPixel(top[c.index], top[x1], c.fraction);
      const std::uint32_t lower = LerpPixel(bottom[c.index], bottom[x1], c.fraction);
      dst[size_t(y) * size_t(dstPitch) + size_t(x)] = LerpPixel(upper, lower, r.fraction);
    }
  }
}

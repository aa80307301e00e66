// Our CPU renderer: a 1024 x 768 frame of 0xFFRRGGBB pixels.
//
// It stands in for Direct3D 7, draws the headless backend's frames and is the
// reference the OpenGL renderer is compared with. Which pixels a call covers
// comes from raster.h (shared with the collision tests). Each covered run of
// a row goes through two stages: the texels are fetched into a small buffer,
// then tinted and blended onto the row (blend_row.h), many pixels at a time.
// Filled shapes and lines are gathered as runs of pixels and filled in one
// call each. Where the window offers its own framebuffer (BackendWindow::
// FrameMemory), the frame is drawn there, so showing it copies nothing.
#include "platform/blend_row.h"
#include "platform/raster.h"
#include "platform/types.h"
#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int Chunk = 256; // pixels fetched and blended per pass

Shade MakeShade(const DrawParams& p) {
  Shade s;
  s.tr = std::uint32_t(std::clamp(p.r, 0, 255));
  s.tg = std::uint32_t(std::clamp(p.g, 0, 255));
  s.tb = std::uint32_t(std::clamp(p.b, 0, 255));
  s.alpha = std::uint32_t(std::clamp(p.alpha, 0, 256));
  s.white = s.tr == 255 && s.tg == 255 && s.tb == 255;
  return s;
}

int BlendIndex(int blend) {
  switch (blend) {
    case BlendSolid: return 0;
    case BlendAlphaTest: return 1;
    case BlendAdditive: return 3;
    default: return 2; // translucent, and multiply drawn as translucent
  }
}

//---- fetching ----------------------------------------------------------------

// The texels of a run drawn at scale 1 and not turned lie side by side in
// the picture: they are blended straight from it.
const std::uint32_t* DirectTexels(const ImageData& img, const RowSpan& s) {
  if (s.dv != 0 || s.du != FixOne) return nullptr;
  return &img.pixels[size_t(s.v >> FixBits) * img.width + size_t(s.u >> FixBits)];
}

// A run not turned and drawn at a scale close to 1 takes consecutive
// texels, but for one repeated (scale above 1) or skipped (below) every
// 1 / |scale step - 1| pixels: the stretches between are blended straight
// from the picture, with exactly the texels the nearest fetch would give.
bool BlendNearScaleOne(int mode, std::uint32_t* dst, const ImageData& img, const RowSpan& s, const Shade& shade) {
  const std::int64_t drift = s.du - FixOne;
  if (s.dv != 0 || drift == 0 || drift < -(FixOne >> 5) || drift > (FixOne >> 5)) return false;
  const std::uint32_t* row = &img.pixels[size_t(s.v >> FixBits) * img.width];
  const int n = s.x1 - s.x0;
  std::int64_t u = s.u;
  for (int k = 0; k < n;) {
    const std::int64_t frac = u & (FixOne - 1);
    // Pixels j = 0..len-1 of the stretch keep floor((frac + j * drift) / 2^32) at 0.
    const std::int64_t len = drift < 0 ? frac / -drift + 1 : (FixOne - 1 - frac) / drift + 1;
    const int m = int(std::min<std::int64_t>(len, n - k));
    BlendRow(mode, dst + k, row + (u >> FixBits), m, shade);
    k += m;
    u += m * s.du;
  }
  return true;
}

// Nearest texels of n pixels of a span, starting k pixels into it.
void FetchNearest(const ImageData& img, const RowSpan& s, int k, int n, std::uint32_t* out) {
  std::int64_t u = s.u + k * s.du, v = s.v + k * s.dv;
  if (s.dv == 0) { // not turned: the whole run reads one picture row
    const std::uint32_t* row = &img.pixels[size_t(v >> FixBits) * img.width];
    for (int i = 0; i < n; ++i, u += s.du) out[i] = row[u >> FixBits];
    return;
  }
  for (int i = 0; i < n; ++i, u += s.du, v += s.dv) out[i] = NearestTexel(img, u, v);
}

inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t rb = (((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const std::uint32_t ag = ((((a >> 8) & 0xFF00FFu) * (256 - f) + ((b >> 8) & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  return rb | (ag << 8);
}

// Bilinear sample at fixed-point (u, v): texel centres at half-integers,
// edges clamped.
inline std::uint32_t Bilinear(const ImageData& img, std::int64_t u, std::int64_t v) {
  const std::int64_t fu = u - (FixOne >> 1), fv = v - (FixOne >> 1);
  const int iu = int(fu >> FixBits), iv = int(fv >> FixBits);
  const std::uint32_t au = std::uint32_t(fu >> (FixBits - 8)) & 255;
  const std::uint32_t av = std::uint32_t(fv >> (FixBits - 8)) & 255;
  const int u0 = std::clamp(iu, 0, img.width - 1), u1 = std::clamp(iu + 1, 0, img.width - 1);
  const int v0 = std::clamp(iv, 0, img.height - 1), v1 = std::clamp(iv + 1, 0, img.height - 1);
  const std::uint32_t* r0 = &img.pixels[size_t(v0) * img.width];
  const std::uint32_t* r1 = &img.pixels[size_t(v1) * img.width];
  return Lerp(Lerp(r0[u0], r0[u1], au), Lerp(r1[u0], r1[u1], au), av);
}

// A run not turned, at scale 1, whose pixel centres fall on texel centres
// takes zero weights throughout: each sample is exactly one texel.
const std::uint32_t* DirectFilteredTexels(const ImageData& img, const RowSpan& s) {
  constexpr std::int64_t Frac = FixOne - 1;
  if (s.dv != 0 || s.du != FixOne || ((s.u - (FixOne >> 1)) & Frac) || ((s.v - (FixOne >> 1)) & Frac)) return nullptr;
  return &img.pixels[size_t(s.v >> FixBits) * img.width + size_t(s.u >> FixBits)];
}

void FetchBilinear(const ImageData& img, const RowSpan& s, int k, int n, std::uint32_t* out) {
  std::int64_t u = s.u + k * s.du, v = s.v + k * s.dv;
  int i = 0;
#if defined(__SSE2__)
  // Four samples at a time: each channel's lerp a * (256 - f) + b * f stays
  // under 65536, so 16-bit lanes give exactly the scalar Lerp. Only the
  // texel gathering stays scalar.
  const int wMax = img.width - 1, hMax = img.height - 1;
  const std::uint32_t* pix = img.pixels.data();
  const size_t stride = size_t(img.width);
  const __m128i zero = _mm_setzero_si128();
  // Samples whose four texels need no clamping at the edges.
  const std::uint64_t uInner = std::uint64_t(wMax) << FixBits, vInner = std::uint64_t(hMax) << FixBits;
  // The weights are the top byte of the low 32 bits of the coordinates,
  // which step by the low 32 bits of the steps (mod 2^32), four lanes at once.
  const auto low = [](std::int64_t x) { return int(std::uint32_t(x)); };
  const std::int64_t u0 = u - (FixOne >> 1), v0 = v - (FixOne >> 1);
  __m128i fracU = _mm_setr_epi32(low(u0), low(u0 + s.du), low(u0 + 2 * s.du), low(u0 + 3 * s.du));
  __m128i fracV = _mm_setr_epi32(low(v0), low(v0 + s.dv), low(v0 + 2 * s.dv), low(v0 + 3 * s.dv));
  const __m128i stepU = _mm_set1_epi32(low(4 * s.du)), stepV = _mm_set1_epi32(low(4 * s.dv));
  for (; i + 4 <= n; i += 4) {
    std::int64_t fu[4], fv[4];
    for (int j = 0; j < 4; ++j, u += s.du, v += s.dv) {
      fu[j] = u - (FixOne >> 1);
      fv[j] = v - (FixOne >> 1);
    }
    // The coordinates are linear along the group, so when its first and
    // last samples need no clamping, neither do the two between.
    const bool inside = std::uint64_t(fu[0]) < uInner && std::uint64_t(fv[0]) < vInner &&
                        std::uint64_t(fu[3]) < uInner && std::uint64_t(fv[3]) < vInner;
    __m128i va, vb, vc, vd;
    if (inside) {
      // No edge clamping: each pixel's two texel pairs are two 8-byte loads.
      __m128i top[4], bot[4];
      for (int j = 0; j < 4; ++j) {
        const std::uint32_t* p = pix + size_t(fv[j] >> FixBits) * stride + size_t(fu[j] >> FixBits);
        top[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        bot[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
      }
      const __m128i t01 = _mm_unpacklo_epi32(top[0], top[1]), t23 = _mm_unpacklo_epi32(top[2], top[3]);
      const __m128i b01 = _mm_unpacklo_epi32(bot[0], bot[1]), b23 = _mm_unpacklo_epi32(bot[2], bot[3]);
      va = _mm_unpacklo_epi64(t01, t23);
      vb = _mm_unpackhi_epi64(t01, t23);
      vc = _mm_unpacklo_epi64(b01, b23);
      vd = _mm_unpackhi_epi64(b01, b23);
    } else {
      std::uint32_t a[4], b[4], c[4], d[4];
      for (int j = 0; j < 4; ++j) {
        const int iu = int(fu[j] >> FixBits), iv = int(fv[j] >> FixBits);
        const int u0 = std::clamp(iu, 0, wMax), u1 = std::clamp(iu + 1, 0, wMax);
        const int v0 = std::clamp(iv, 0, hMax), v1 = std::clamp(iv + 1, 0, hMax);
        const std::uint32_t* r0 = pix + size_t(v0) * stride;
        const std::uint32_t* r1 = pix + size_t(v1) * stride;
        a[j] = r0[u0];
        b[j] = r0[u1];
        c[j] = r1[u0];
        d[j] = r1[u1];
      }
      va = _mm_setr_epi32(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
      vb = _mm_setr_epi32(int(b[0]), int(b[1]), int(b[2]), int(b[3]));
      vc = _mm_setr_epi32(int(c[0]), int(c[1]), int(c[2]), int(c[3]));
      vd = _mm_setr_epi32(int(d[0]), int(d[1]), int(d[2]), int(d[3]));
    }
    // Weights per pixel, widened to its four channel lanes. Built in
    // registers: small stores read back as one vector would stall.
    const auto spread = [](__m128i w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); };
    const __m128i fu4 = _mm_srli_epi32(fracU, 24), fv4 = _mm_srli_epi32(fracV, 24);
    fracU = _mm_add_epi32(fracU, stepU);
    fracV = _mm_add_epi32(fracV, stepV);
    const __m128i fuLo = spread(_mm_unpacklo_epi32(fu4, fu4)), fuHi = spread(_mm_unpackhi_epi32(fu4, fu4));
    const __m128i fvLo = spread(_mm_unpacklo_epi32(fv4, fv4)), fvHi = spread(_mm_unpackhi_epi32(fv4, fv4));
    // x * (256 - f) + y * f as x * 256 + (y - x) * f: the sum fits in 16
    // bits, so the wrapping lane arithmetic lands on the same value.
    const auto lerp = [](__m128i x, __m128i y, __m128i f) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(x, 8), _mm_mullo_epi16(_mm_sub_epi16(y, x), f)), 8);
    };
    const __m128i topLo = lerp(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), fuLo);
    const __m128i topHi = lerp(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), fuHi);
    const __m128i botLo = lerp(_mm_unpacklo_epi8(vc, zero), _mm_unpacklo_epi8(vd, zero), fuLo);
    const __m128i botHi = lerp(_mm_unpackhi_epi8(vc, zero), _mm_unpackhi_epi8(vd, zero), fuHi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(lerp(topLo, botLo, fvLo), lerp(topHi, botHi, fvHi)));
  }
#endif
  for (; i < n; ++i, u += s.du, v += s.dv) out[i] = Bilinear(img, u, v);
}

// Narrows a run that reads one picture row left to right to the pixels
// whose texels may show: where every texel is clear, blending leaves the
// frame as it is in every mode but solid. False when nothing is left.
bool NarrowToVisible(const ImageData& img, RowSpan& s) {
  if (img.visibleFrom.empty() || s.dv != 0 || s.du <= 0) return true;
  const size_t row = size_t(s.v >> FixBits);
  const std::int64_t from = std::int64_t(img.visibleFrom[row]) << FixBits;
  const std::int64_t to = std::int64_t(img.visibleTo[row]) << FixBits;
  const std::int64_t n = s.x1 - s.x0;
  // First pixel whose u reaches `from`, and one past the last below `to`.
  const std::int64_t first = from > s.u ? (from - s.u + s.du - 1) / s.du : 0;
  const std::int64_t end = to > s.u ? (to - 1 - s.u) / s.du + 1 : 0;
  const std::int64_t lo = std::min(first, n), hi = std::min(end, n);
  if (lo >= hi) return false;
  s.u += lo * s.du;
  s.x1 = s.x0 + int(hi);
  s.x0 += int(lo);
  return true;
}

//---- the renderer ------------------------------------------------------------

class Software final : public Renderer {
 public:
  WindowKind Kind() const override { return WindowKind::Software; }

  bool Start(BackendWindow* window, int width, int height) override {
    window_ = window;
    width_ = width;
    height_ = height;
    backOwed_ = false;
    pendingRows_.assign(size_t(height), 0);
    anyPending_ = false;
    std::uint32_t* memory = window ? window->FrameMemory() : nullptr;
    inWindow_ = memory != nullptr;
    if (inWindow_) {
      back_ = {};
      front_ = {};
      frame_ = memory;
      std::fill(frame_, frame_ + Pixels(), Opaque);
      shownInFrame_ = true;
      frontKept_ = false;
    } else {
      back_.assign(Pixels(), Opaque);
      front_ = back_;
      frame_ = back_.data();
    }
    return true;
  }

  // The window's memory goes with the window.
  void Stop() override {
    window_ = nullptr;
    if (inWindow_) frame_ = nullptr;
    inWindow_ = false;
  }

  // Rows are cleared when first drawn on (or shown): a row cleared just
  // before it is blended onto stays in the cache, where a separate pass over
  // the whole frame would write it out and read it back.
  void Clear(std::uint32_t rgb) override {
    LeaveShown();
    clearValue_ = Opaque | rgb;
    std::fill(pendingRows_.begin(), pendingRows_.end(), std::uint8_t(1));
    anyPending_ = !pendingRows_.empty();
    backOwed_ = false;
  }

  void DrawImage(const ImageData& img, const Placement& where, bool filtered, const DrawParams& p) override {
    FixedMap map;
    if (!frame_ || !PrepareFixedMap(where, map) || !MayCoverColumns(map, 0, width_)) return;
    DrawOnBack();
    const Shade shade = MakeShade(p);
    const int mode = BlendIndex(p.blend);
    std::uint32_t texels[Chunk];
    int y0, y1;
    CoveredRows(map, 0, height_, y0, y1);
    RowSpan s;
    const bool mayNarrow = !filtered && mode != 0;
    for (int y = y0; y < y1; ++y) {
      if (!CoveredSpan(map, y, 0, width_, s)) continue;
      if (mayNarrow && !NarrowToVisible(img, s)) continue;
      std::uint32_t* row = Row(y);
      const std::uint32_t* direct = filtered ? DirectFilteredTexels(img, s) : DirectTexels(img, s);
      if (direct) {
        BlendRow(mode, row + s.x0, direct, s.x1 - s.x0, shade);
        continue;
      }
      if (!filtered && BlendNearScaleOne(mode, row + s.x0, img, s, shade)) continue;
      for (int k = 0; k < s.x1 - s.x0; k += Chunk) {
        const int n = std::min(Chunk, s.x1 - s.x0 - k);
        if (filtered) FetchBilinear(img, s, k, n, texels);
        else FetchNearest(img, s, k, n, texels);
        BlendRow(mode, row + s.x0 + k, texels, n, shade);
      }
    }
  }

  void FillBox(const Placement& where, bool ellipse, const DrawParams& p) override {
    FixedMap map;
    if (!frame_ || !PrepareFixedMap(where, map) || !MayCoverColumns(map, 0, width_)) return;
    DrawOnBack();
    const FillColour colour = MakeFillColour(MakeShade(p));
    const int mode = BlendIndex(p.blend);
    runs_.clear();
    if (IsUpright(map)) {
      UprightRuns(map, ellipse);
    } else {
      TurnedRuns(map, ellipse);
    }
    FillRuns(mode, runs_.data(), int(runs_.size()), colour);
  }

  void Plot(int x, int y, const DrawParams& p) override {
    if (!frame_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    DrawOnBack();
    PutFill(BlendIndex(p.blend), Row(y)[x], MakeFillColour(MakeShade(p)));
  }

  // A line's pixels are gathered as runs along its rows and filled in one
  // go. A line never visits a pixel twice, so the order does not matter.
  void DrawLine(int x0, int y0, int x1, int y1, bool includeEnd, const DrawParams& p) override {
    if (!frame_) return;
    DrawOnBack();
    runs_.clear();
    const int width = width_, height = height_;
    int runY = -1, runX0 = 0, runX1 = 0; // the open run covers [runX0, runX1) of row runY
    WalkLine(x0, y0, x1, y1, includeEnd, [&](int x, int y) {
      if (unsigned(x) >= unsigned(width) || unsigned(y) >= unsigned(height)) return;
      if (y == runY && (x == runX1 || x == runX0 - 1)) {
        FillRun& run = runs_.back();
        if (x == runX1) {
          ++runX1;
        } else {
          --runX0;
          --run.dst;
        }
        ++run.n;
        return;
      }
      runY = y;
      runX0 = x;
      runX1 = x + 1;
      AddRun(Row(y) + x, 1);
    });
    FillRuns(BlendIndex(p.blend), runs_.data(), int(runs_.size()), MakeFillColour(MakeShade(p)));
  }

  void Present(bool) override {
    TakeReleasedImageSerials(); // this renderer keeps nothing per picture
    if (inWindow_) {
      // Drawn where the window shows it from: the window shows it in place,
      // and the frame stays there as the next frame's starting point.
      SettleRows();
      window_->PresentPixels(frame_, width_, height_);
      frame_ = window_->FrameMemory();
      shownInFrame_ = true;
      return;
    }
    // The drawn frame becomes the shown one by swapping, not copying: a game
    // clears the back buffer before drawing the next frame, so the copy that
    // keeps it holding the shown frame is made only when something is drawn
    // onto it first (DrawOnBack). Nothing drawn since the last flip: the
    // shown frame already is the back buffer's content.
    if (!backOwed_) {
      SettleRows();
      std::swap(front_, back_);
      frame_ = back_.data();
      backOwed_ = true;
    }
    if (window_) window_->PresentPixels(front_.data(), width_, height_);
  }

  bool ReadBack(std::uint32_t* pixels, int width, int height) override {
    SettleRows();
    if (inWindow_) return Copy(frame_, pixels, width, height);
    return Copy(backOwed_ ? front_.data() : back_.data(), pixels, width, height);
  }
  bool ReadShown(std::uint32_t* pixels, int width, int height) override {
    if (!inWindow_) return Copy(front_.data(), pixels, width, height);
    // Keeping a copy of every shown frame would cost the player a frame's
    // copy each time for what only tests and tools ask: it is kept from the
    // first time it is asked for.
    keepShown_ = true;
    if (shownInFrame_) return Copy(frame_, pixels, width, height);
    return frontKept_ && Copy(front_.data(), pixels, width, height);
  }

 private:
  // Field by field: a run built whole on the stack and copied in is read
  // back as one 16-byte load from two smaller stores, which stalls.
  void AddRun(std::uint32_t* dst, int n) {
    FillRun& run = runs_.emplace_back();
    run.dst = dst;
    run.n = n;
  }

  void UprightRuns(const FixedMap& map, bool ellipse) {
    for (const BoxRow& r : box_.Rows(map, ellipse, 0, width_, 0, height_)) AddRun(Row(r.y) + r.x0, r.x1 - r.x0);
  }

  void TurnedRuns(const FixedMap& map, bool ellipse) {
    const EllipseRows rows = ellipse ? PrepareEllipseRows(map) : EllipseRows{};
    int y0, y1;
    CoveredRows(map, 0, height_, y0, y1);
    RowSpan s;
    for (int y = y0; y < y1; ++y) {
      if (!CoveredSpan(map, y, 0, width_, s)) continue;
      if (ellipse && !NarrowToEllipse(s, rows)) continue;
      AddRun(Row(y) + s.x0, s.x1 - s.x0);
    }
  }

  size_t Pixels() const { return size_t(width_) * size_t(height_); }

  bool Copy(const std::uint32_t* from, std::uint32_t* to, int width, int height) const {
    if (!from || width != width_ || height != height_) return false;
    std::memcpy(to, from, Pixels() * sizeof(std::uint32_t));
    return true;
  }

  void DrawOnBack() {
    if (inWindow_) return LeaveShown();
    if (!backOwed_) return;
    std::memcpy(back_.data(), front_.data(), back_.size() * sizeof(std::uint32_t));
    backOwed_ = false;
  }

  // The frame in the window's memory is about to change: the shown frame
  // survives only in front_, and only where it is asked for.
  void LeaveShown() {
    if (!inWindow_ || !shownInFrame_) return;
    shownInFrame_ = false;
    frontKept_ = keepShown_ && frame_;
    if (frontKept_) front_.assign(frame_, frame_ + Pixels());
  }

  std::uint32_t* Row(int y) {
    std::uint32_t* row = frame_ + size_t(y) * size_t(width_);
    if (anyPending_ && pendingRows_[size_t(y)]) {
      std::fill(row, row + width_, clearValue_);
      pendingRows_[size_t(y)] = 0;
    }
    return row;
  }

  void SettleRows() {
    if (!anyPending_) return;
    for (int y = 0; y < height_; ++y) Row(y);
    anyPending_ = false;
  }

  BackendWindow* window_ = nullptr;
  std::vector<std::uint8_t> pendingRows_; // rows still to be cleared
  bool anyPending_ = false;
  std::uint32_t clearValue_ = Opaque;
  bool backOwed_ = false; // back_ is stale and stands for a copy of front_
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> back_, front_;
  std::uint32_t* frame_ = nullptr; // what is drawn on: back_, or the window's memory
  // Drawing into the window's memory (inWindow_), front_ is not swapped
  // with the frame: it holds the shown frame only once that frame has been
  // drawn over and only after ReadShown was first asked (keepShown_).
  bool inWindow_ = false;
  bool shownInFrame_ = false; // the frame still is the shown one
  bool frontKept_ = false;    // front_ holds the shown frame
  bool keepShown_ = false;
  std::vector<FillRun> runs_; // scratch: the runs of the shape being drawn
  UprightBox box_;            // scratch: the box being drawn
};

} // namespace

Renderer* SoftwareRenderer() {
  static Software renderer;
  return &renderer;
}

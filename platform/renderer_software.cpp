// Our CPU renderer: a 1024 x 768 frame of 0xFFRRGGBB pixels.
//
// It stands in for Direct3D 7, draws the headless backend's frames and is the
// reference the OpenGL renderer is compared with. Spans come from raster.h
// (shared with the collision tests); the per-pixel work is integer only, with
// red and blue blended together in one word.
#include "platform/raster.h"
#include "platform/types.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

// Per-draw constants of the colour stage.
struct Shade {
  std::uint32_t tr, tg, tb; // tint 0..255
  std::uint32_t alpha;      // 0..256
};

Shade MakeShade(const DrawParams& p) {
  auto c = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
  return Shade{c(p.r), c(p.g), c(p.b), std::uint32_t(std::clamp(p.alpha, 0, 256))};
}

// a * b / 255, rounded, for bytes a and b.
inline std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline std::uint32_t Tint(std::uint32_t texel, const Shade& s) {
  const std::uint32_t r = MulDiv255((texel >> 16) & 255, s.tr);
  const std::uint32_t g = MulDiv255((texel >> 8) & 255, s.tg);
  const std::uint32_t b = MulDiv255(texel & 255, s.tb);
  return (r << 16) | (g << 8) | b;
}

// Coverage weight 0..256 of a texel alpha under the draw alpha.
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

// One source pixel (rgb already tinted, weight 0..256) onto the destination.
template <int Blend>
inline void Put(std::uint32_t& dst, std::uint32_t rgb, std::uint32_t w) {
  if (Blend == BlendSolid) {
    dst = Opaque | rgb;
  } else if (Blend == BlendAlphaTest) {
    if (w >= 128) dst = Opaque | rgb;
  } else if (Blend == BlendAdditive) {
    if (w) dst = AddSaturated(rgb, dst, w);
  } else {
    if (w == 256) dst = Opaque | rgb;
    else if (w) dst = Mix(rgb, dst, w);
  }
}

inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t rb = (((a & 0xFF00FFu) * (256 - f) + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const std::uint32_t ag = ((((a >> 8) & 0xFF00FFu) * (256 - f) + ((b >> 8) & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  return rb | (ag << 8);
}

// Bilinear sample at fixed-point (u, v), texel centres at half-integers,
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

template <int Blend, bool Filtered, bool White>
void ImageSpan(std::uint32_t* row, const RowSpan& s, const ImageData& img, const Shade& shade) {
  std::int64_t u = s.u, v = s.v;
  for (int x = s.x0; x < s.x1; ++x, u += s.du, v += s.dv) {
    const std::uint32_t texel = Filtered ? Bilinear(img, u, v) : NearestTexel(img, u, v);
    const std::uint32_t w = Weight(texel >> 24, shade.alpha);
    Put<Blend>(row[x], White ? (texel & 0xFFFFFFu) : Tint(texel, shade), w);
  }
}

template <int Blend>
void ConstantSpan(std::uint32_t* row, int x0, int x1, std::uint32_t rgb, std::uint32_t w) {
  for (int x = x0; x < x1; ++x) Put<Blend>(row[x], rgb, w);
}

using ImageSpanFn = void (*)(std::uint32_t*, const RowSpan&, const ImageData&, const Shade&);
using ConstantSpanFn = void (*)(std::uint32_t*, int, int, std::uint32_t, std::uint32_t);

int BlendIndex(int blend) {
  switch (blend) {
    case BlendSolid: return 0;
    case BlendAlphaTest: return 1;
    case BlendAdditive: return 3;
    default: return 2; // translucent, and multiply drawn as translucent
  }
}

ImageSpanFn PickImageSpan(int blend, bool filtered, bool white) {
  static const ImageSpanFn table[4][2][2] = {
      {{ImageSpan<0, false, false>, ImageSpan<0, false, true>}, {ImageSpan<0, true, false>, ImageSpan<0, true, true>}},
      {{ImageSpan<1, false, false>, ImageSpan<1, false, true>}, {ImageSpan<1, true, false>, ImageSpan<1, true, true>}},
      {{ImageSpan<3, false, false>, ImageSpan<3, false, true>}, {ImageSpan<3, true, false>, ImageSpan<3, true, true>}},
      {{ImageSpan<4, false, false>, ImageSpan<4, false, true>}, {ImageSpan<4, true, false>, ImageSpan<4, true, true>}}};
  return table[BlendIndex(blend)][filtered][white];
}

ConstantSpanFn PickConstantSpan(int blend) {
  static const ConstantSpanFn table[4] = {ConstantSpan<0>, ConstantSpan<1>, ConstantSpan<3>, ConstantSpan<4>};
  return table[BlendIndex(blend)];
}

class Software final : public Renderer {
 public:
  WindowKind Kind() const override { return WindowKind::Software; }

  bool Start(BackendWindow* window, int width, int height) override {
    window_ = window;
    width_ = width;
    height_ = height;
    back_.assign(size_t(width) * height, Opaque);
    front_ = back_;
    return true;
  }

  void Stop() override { window_ = nullptr; }

  void Clear(std::uint32_t rgb) override { std::fill(back_.begin(), back_.end(), Opaque | rgb); }

  void DrawImage(const ImageData& img, const Placement& where, bool filtered, const DrawParams& p) override {
    FixedMap map;
    if (back_.empty() || !PrepareFixedMap(where, map)) return;
    const Shade shade = MakeShade(p);
    const bool white = shade.tr == 255 && shade.tg == 255 && shade.tb == 255;
    const ImageSpanFn span = PickImageSpan(p.blend, filtered, white);
    int y0, y1;
    CoveredRows(map, 0, height_, y0, y1);
    RowSpan s;
    for (int y = y0; y < y1; ++y)
      if (CoveredSpan(map, y, 0, width_, s)) span(&back_[size_t(y) * width_], s, img, shade);
  }

  void FillBox(const Placement& where, bool ellipse, const DrawParams& p) override {
    FixedMap map;
    if (back_.empty() || !PrepareFixedMap(where, map)) return;
    const Shade shade = MakeShade(p);
    const std::uint32_t rgb = Tint(0xFFFFFFu, shade);
    const std::uint32_t w = Weight(255, shade.alpha);
    const ConstantSpanFn fill = PickConstantSpan(p.blend);
    int y0, y1;
    CoveredRows(map, 0, height_, y0, y1);
    RowSpan s;
    for (int y = y0; y < y1; ++y) {
      if (!CoveredSpan(map, y, 0, width_, s)) continue;
      if (ellipse && !NarrowToEllipse(s)) continue;
      fill(&back_[size_t(y) * width_], s.x0, s.x1, rgb, w);
    }
  }

  void Plot(int x, int y, const DrawParams& p) override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const Shade shade = MakeShade(p);
    PickConstantSpan(p.blend)(&back_[size_t(y) * width_], x, x + 1, Tint(0xFFFFFFu, shade),
                              Weight(255, shade.alpha));
  }

  void Present(bool) override {
    front_ = back_;
    if (window_) window_->PresentPixels(front_.data(), width_, height_);
  }

  bool ReadBack(std::uint32_t* pixels, int width, int height) override {
    return Copy(back_, pixels, width, height);
  }
  bool ReadShown(std::uint32_t* pixels, int width, int height) override {
    return Copy(front_, pixels, width, height);
  }

 private:
  // An ellipse covers one run of each row of its box: trim both ends.
  static bool NarrowToEllipse(RowSpan& s) {
    while (s.x0 < s.x1 && !InsideUnitEllipse(s.u, s.v)) {
      ++s.x0;
      s.u += s.du;
      s.v += s.dv;
    }
    std::int64_t n = s.x1 - 1 - s.x0;
    while (s.x1 > s.x0 && !InsideUnitEllipse(s.u + n * s.du, s.v + n * s.dv)) {
      --s.x1;
      --n;
    }
    return s.x0 < s.x1;
  }

  bool Copy(const std::vector<std::uint32_t>& from, std::uint32_t* to, int width, int height) const {
    if (from.empty() || width != width_ || height != height_) return false;
    std::memcpy(to, from.data(), from.size() * sizeof(std::uint32_t));
    return true;
  }

  BackendWindow* window_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> back_, front_;
};

} // namespace

Renderer* SoftwareRenderer() {
  static Software renderer;
  return &renderer;
}

/*
 * Draws into a float RGBA canvas by sampling shapes and paints at each pixel centre. Shapes are
 * lambdas that return a signed distance (negative inside). They are built by the factory functions
 * and combined with Union and Subtract. Paints are lambdas that return a colour. Fill turns the
 * distance at each pixel centre into a coverage from 0 to 1, scales the paint's alpha by it and
 * composites with Blend on straight colour. LiftBlacks, HardenAlpha and ClearTransparent rewrite
 * the pixels in place.
 */
#include "assets/canvas.h"
#include <algorithm>
#include <cmath>

// Each channel is divided by 255, so Rgb(255, 128, 0) gives r 1, g about 0.502 and b 0; alpha is
// already on the 0..1 scale.
Color Rgb(int r, int g, int b, float a) { return Color{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

Color Mix(Color x, Color y, float t) {
  return Color{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
               x.a + (y.a - x.a) * t};
}

Color Scale(Color c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a}; }

// The pixel count is computed in size_t so a large canvas does not overflow int; pixels are stored
// row after row.
Canvas::Canvas(int w, int h, Color fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

//------------------------------------------------------------------------------
// Shapes
Shape Circle(float cx, float cy, float r) {
  // Exact distance: a point 3 px outside a circle of radius 10 returns 3.
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
  // Scaled-circle distance, corrected by the gradient length: close enough
  // for the one-pixel antialiasing band.
  return [=](float x, float y) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    const float gx = dx / rx, gy = dy / ry;
    const float g = std::sqrt(gx * gx + gy * gy);
    if (g < 1e-6f) return -std::min(rx, ry);
    // k is the scaled radius, so k - 1 is zero on the edge. Dividing it by the gradient length of
    // k, which is g / k, turns it into roughly pixels. At the centre g is zero, so the depth is
    // taken as minus the smaller radius.
    return (k - 1.0f) * k / g;
  };
}

Shape Box(float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // The box is shrunk by the radius on every side, and the radius is subtracted again at the end.
  // This rounds the corners with that radius while the straight edges stay on x0..x1 and y0..y1.
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside, the result is the distance to the shrunk box; inside, max(qx, qy) is negative and
    // gives the depth to the nearest side.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape Segment(float ax, float ay, float bx, float by, float halfWidth) {
  return [=](float x, float y) {
    const float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    // t projects the point onto the segment and is clamped, so the ends become round caps; a
    // zero-length segment becomes a circle around a.
    const float t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - vx * t, py - vy * t) - halfWidth;
  };
}

Shape Polygon(std::vector<float> xy) {
  return [xy = std::move(xy)](float x, float y) {
    const size_t n = xy.size() / 2;
    float best = 1e30f;
    bool inside = false;
    // j trails i, so each pass looks at the edge from vertex j to vertex i; the first pass closes
    // the polygon with the edge from the last vertex.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      const float vx = xj - xi, vy = yj - yi, px = x - xi, py = y - yi;
      const float len2 = vx * vx + vy * vy;
      const float t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f) : 0.0f;
      best = std::min(best, std::hypot(px - vx * t, py - vy * t));
      // Even-odd crossing test: a ray to the right of the point flips inside at each edge it
      // crosses. The first condition excludes horizontal edges, so vy is never zero in the
      // division.
      if ((yi > y) != (yj > y) && x < vx * (y - yi) / vy + xi) inside = !inside;
    }
    return inside ? -best : best;
  };
}

Shape Union(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// The result is inside exactly where a is negative and b is positive; away from the boundary the
// value is a bound rather than an exact distance.
Shape Subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

//------------------------------------------------------------------------------
// Paints
Paint Solid(Color c) {
  return [=](float, float) { return c; };
}

Paint VerticalGradient(float y0, Color top, float y1, Color bottom) {
  // The position is clamped, so rows above y0 get top and rows below y1 get bottom.
  return [=](float, float y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

Paint RadialGradient(float cx, float cy, float r, Color inner, Color outer) {
  return [=](float x, float y) {
    return Mix(inner, outer, std::clamp(std::hypot(x - cx, y - cy) / r, 0.0f, 1.0f));
  };
}

//------------------------------------------------------------------------------
// Compositing
void Blend(Color& dst, Color src) {
  // Straight-alpha "over": the result alpha is src.a + dst.a * (1 - src.a), and each channel is
  // the alpha-weighted sum divided by it. E.g. src.a 0.5 over an opaque dst gives alpha 1 and an
  // even mix of the two colours.
  const float a = src.a + dst.a * (1 - src.a);
  // When both colours are fully transparent the division would be by zero, so the result is
  // transparent black instead.
  if (a <= 0) {
    dst = Color{0, 0, 0, 0};
    return;
  }
  const float k = dst.a * (1 - src.a);
  dst = Color{(src.r * src.a + dst.r * k) / a, (src.g * src.a + dst.g * k) / a,
              (src.b * src.a + dst.b * k) / a, a};
}

static void ClipBox(const Canvas& c, int& x0, int& y0, int& x1, int& y1) {
  // A negative right or bottom edge means up to the canvas edge, which lets the default -1
  // arguments cover the whole canvas; all four edges are then clamped to the canvas.
  if (x1 < 0) x1 = c.width;
  if (y1 < 0) y1 = c.height;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, c.width);
  y1 = std::min(y1, c.height);
}

void Fill(Canvas& c, const Shape& shape, const Paint& paint, float opacity, int x0, int y0, int x1,
          int y1) {
  ClipBox(c, x0, y0, x1, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // A one-pixel antialiasing band: distance -0.5 or less is full cover, +0.5 or more is none,
      // and a pixel centre exactly on the edge is half covered.
      const float cover = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f);
      if (cover <= 0) continue;
      Color src = paint(px, py);
      src.a *= cover * opacity;
      Blend(c.At(x, y), src);
    }
}

void FillAll(Canvas& c, const Paint& paint) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) Blend(c.At(x, y), paint(x + 0.5f, y + 0.5f));
}

void Glow(Canvas& c, float cx, float cy, float r, Color color) {
  // The square around the glow is bounded before clipping; one is added to the far edges because
  // the int cast truncates.
  int x0 = static_cast<int>(cx - r), y0 = static_cast<int>(cy - r);
  int x1 = static_cast<int>(cx + r) + 1, y1 = static_cast<int>(cy + r) + 1;
  ClipBox(c, x0, y0, x1, y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      if (d >= 1) continue;
      // Squared falloff: halfway out (d 0.5) keeps a quarter of the colour's alpha, and the rim
      // reaches zero.
      const float k = (1 - d) * (1 - d);
      Color src = color;
      src.a *= k;
      Blend(c.At(x, y), src);
    }
}

void Stroke(Canvas& c, const Shape& shape, float width, Color color, int x0, int y0, int x1, int y1) {
  const float h = width / 2;
  // |d| minus half the width is a new shape whose inside is the band around the edge, filled at
  // full opacity. The lambda holds shape by reference and is used only during this Fill call.
  Fill(c, [&](float x, float y) { return std::fabs(shape(x, y)) - h; }, Solid(color), 1.0f, x0, y0,
       x1, y1);
}

void LiftBlacks(Canvas& c, float floor) {
  // A pixel is lifted only if it has some alpha and all three channels are below floor; all three
  // are then set to floor, so a dark hue is lost.
  for (Color& p : c.pixels)
    if (p.a > 0 && std::max({p.r, p.g, p.b}) < floor) p.r = p.g = p.b = floor;
}

void HardenAlpha(Canvas& c, float threshold) {
  // Only alpha is snapped to 0 or 1; the colour is left as it is.
  for (Color& p : c.pixels) p.a = p.a >= threshold ? 1.0f : 0.0f;
}

void ClearTransparent(Canvas& c) {
  for (Color& p : c.pixels)
    if (p.a <= 0) p = Color{0, 0, 0, 0};
}

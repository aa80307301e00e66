// A picture being drawn: straight (not premultiplied) RGBA floats, and the
// small set of drawing operations every picture of the game is built from.
// Shapes are signed distance functions, so their edges are antialiased.
#pragma once
#include <functional>
#include <vector>

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
Color Rgb(int r, int g, int b, float a = 1.0f);
Color Mix(Color x, Color y, float t);
Color Scale(Color c, float k); // scales the colour, keeps alpha

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  Canvas(int w, int h, Color fill = Color{0, 0, 0, 0});
  Color& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Color& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Distance in pixels from the point to the shape's edge, negative inside.
using Shape = std::function<float(float x, float y)>;
// Paint colour at a point (gradients, textures).
using Paint = std::function<Color(float x, float y)>;

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape Box(float x0, float y0, float x1, float y1, float radius = 0);
Shape Segment(float ax, float ay, float bx, float by, float halfWidth);
Shape Polygon(std::vector<float> xy); // x0,y0,x1,y1,...
Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);

Paint Solid(Color c);
Paint VerticalGradient(float y0, Color top, float y1, Color bottom);
Paint RadialGradient(float cx, float cy, float r, Color inner, Color outer);

void Blend(Color& dst, Color src); // src over dst
// Fills the shape (within its bounding box) with the paint, alpha scaled by opacity.
void Fill(Canvas& c, const Shape& shape, const Paint& paint, float opacity = 1.0f,
          int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1);
void FillAll(Canvas& c, const Paint& paint);
// Soft glow: alpha falls off smoothly from the centre to radius r.
void Glow(Canvas& c, float cx, float cy, float r, Color color);
// Outline of a shape: the band |d| < width/2.
void Stroke(Canvas& c, const Shape& shape, float width, Color color, int x0 = 0, int y0 = 0,
            int x1 = -1, int y1 = -1);

// Masked pictures lose pure black: every opaque pixel keeps a little light.
void LiftBlacks(Canvas& c, float floor = 6.0f / 255.0f);
// Pixels with alpha below the threshold become fully transparent black, the
// rest fully opaque (for pictures whose shape must be crisp for collisions).
void HardenAlpha(Canvas& c, float threshold = 0.5f);
// Makes the transparent pixels pure black (what the mask loader expects).
void ClearTransparent(Canvas& c);

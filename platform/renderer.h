// The renderer interface under the drawing layer.
//
// display.cpp owns the drawing state and the geometry rules; a renderer only
// fills a 1024 x 768 frame with what it is given. Two renderers exist: the
// software one (CPU, also what the headless backend draws with) and the
// OpenGL one. Both must give the same pixels within a small tolerance; the
// software one is the reference.
#pragma once
#include "platform/backend.h"
#include "platform/images.h"
#include <cstdint>

// Everything a drawing call needs from the drawing state, already clamped.
struct DrawParams {
  int r = 255, g = 255, b = 255; // tint, 0..255
  int alpha = 256;               // 0..256 (256 = opaque)
  int blend = 1;                 // BlendSolid/AlphaTest/Translucent/Additive
};

// Maps screen pixel centres back into picture space:
//   u = ux * (px + 0.5) + uy * (py + 0.5) + u0
//   v = vx * (px + 0.5) + vy * (py + 0.5) + v0
// A pixel is covered when 0 <= u < width and 0 <= v < height.
struct InverseMap {
  double ux = 1, uy = 0, u0 = 0;
  double vx = 0, vy = 1, v0 = 0;
  int width = 0, height = 0;
};

// The forward placement of a width x height box: its corner (0, 0) lands on
// `origin`, its u axis runs along `axisU` and its v axis along `axisV`
// (both already scaled, per picture pixel).
struct Placement {
  double originX = 0, originY = 0;
  double axisUX = 1, axisUY = 0;
  double axisVX = 0, axisVY = 1;
  int width = 0, height = 0;
};

InverseMap InvertPlacement(const Placement& p); // degenerate: width = 0

struct Renderer {
  virtual ~Renderer() = default;
  virtual WindowKind Kind() const = 0;
  // Called after the window has been opened, and before it is closed.
  virtual bool Start(BackendWindow* window, int width, int height) = 0;
  virtual void Stop() = 0;
  virtual void Clear(std::uint32_t rgb) = 0;
  virtual void DrawImage(const ImageData& image, const Placement& where, bool filtered,
                         const DrawParams& params) = 0;
  virtual void FillBox(const Placement& where, bool ellipse, const DrawParams& params) = 0;
  virtual void Plot(int x, int y, const DrawParams& params) = 0; // one pixel
  // The pixels WalkLine (raster.h) visits from (x0, y0) to (x1, y1).
  virtual void DrawLine(int x0, int y0, int x1, int y1, bool includeEnd, const DrawParams& params) = 0;
  virtual void Present(bool vsync) = 0;
  virtual bool ReadBack(std::uint32_t* pixels, int width, int height) = 0;
  virtual bool ReadShown(std::uint32_t* pixels, int width, int height) = 0;
};

// The drawing rotation and scale now in force (display.cpp).
void CurrentDrawTransform(double& degrees, double& sx, double& sy);

Renderer* SoftwareRenderer();
Renderer* OpenGLRenderer();
// Draws nothing at all: the headless backend's renderer while drawing is off.
Renderer* NullRenderer();

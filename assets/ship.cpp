#include "assets/ship.h"
#include "assets/image_io.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Model space: x forward (the nose), y down, z towards the viewer at frame 0.
struct Part {
  float x, y, z;    // centre
  float rx, ry, rz; // radii
  Color color;
  float shine;      // specular strength
  bool stripe;      // a white band around the middle
};

std::vector<Part> ShipModel() {
  const Color hull = Rgb(232, 148, 44), metal = Rgb(120, 126, 140), dark = Rgb(62, 66, 78);
  const Color glass = Rgb(90, 170, 235), white = Rgb(236, 236, 240);
  std::vector<Part> parts = {
      {0, 0, 0, 50, 19, 19, hull, 0.5f, true},          // fuselage
      {22, -13, 0, 19, 11, 12, glass, 1.2f, false},     // cockpit
      {-41, -15, 0, 12, 15, 3, hull, 0.4f, false},      // tail fin
      {-8, 9, 17, 24, 8, 7, white, 0.5f, false},        // near cargo pod
      {-8, 9, -17, 24, 8, 7, white, 0.5f, false},       // far cargo pod
      {-25, 21, 0, 7, 9, 7, metal, 0.8f, false},        // rear main nozzle
      {15, 21, 0, 7, 9, 7, metal, 0.8f, false},         // front main nozzle
      {50, -20, 0, 7, 5, 5, metal, 0.6f, false},        // nose side thruster
      {-50, -20, 0, 7, 5, 5, metal, 0.6f, false},       // tail side thruster
  };
  // Landing legs with feet, front and back on both sides.
  for (float lx : {-30.0f, 30.0f})
    for (float lz : {-13.0f, 13.0f}) {
      parts.push_back({lx, 33, lz, 2.6f, 15, 2.6f, metal, 0.6f, false});
      parts.push_back({lx, 49.5f, lz, 8, 2.6f, 4, dark, 0.4f, false});
    }
  return parts;
}

struct Hit {
  float depth;
  Color color;
};

// Orthographic ray along -z of view space through (sx, sy), model turned by yaw.
bool Trace(const std::vector<Part>& parts, float sx, float sy, float c, float s, Hit& best) {
  bool any = false;
  for (const Part& p : parts) {
    // Model point along the ray: (sx*c + t*s, sy, -sx*s + t*c).
    const float ox = (sx * c - p.x) / p.rx, dx = s / p.rx;
    const float oy = (sy - p.y) / p.ry;
    const float oz = (-sx * s - p.z) / p.rz, dz = c / p.rz;
    const float a = dx * dx + dz * dz, b = 2 * (ox * dx + oz * dz), k = ox * ox + oy * oy + oz * oz - 1;
    const float disc = b * b - 4 * a * k;
    if (disc < 0 || a <= 0) continue;
    const float t = (-b + std::sqrt(disc)) / (2 * a);
    if (any && t <= best.depth) continue;
    const float mx = sx * c + t * s, mz = -sx * s + t * c;
    float nx = (mx - p.x) / (p.rx * p.rx), ny = (sy - p.y) / (p.ry * p.ry), nz = (mz - p.z) / (p.rz * p.rz);
    const float vx = nx * c - nz * s, vz = nx * s + nz * c;
    const float len = std::sqrt(vx * vx + ny * ny + vz * vz);
    nx = vx / len;
    ny /= len;
    nz = vz / len;
    const float lx = -0.45f, ly = -0.65f, lz = 0.61f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    const float hz = nz + 1; // half vector towards the viewer
    const float specular = std::pow(std::max(0.0f, (nx * lx + ny * ly + nz * (lz + 1)) / std::sqrt(lx * lx + ly * ly + hz * hz)), 24.0f);
    Color col = p.color;
    if (p.stripe && std::fabs(sy - p.y + 2) < 3.0f) col = Rgb(245, 245, 250);
    col = Scale(col, 0.38f + 0.7f * diffuse);
    col.r += p.shine * specular;
    col.g += p.shine * specular;
    col.b += p.shine * specular;
    best = Hit{t, col};
    any = true;
  }
  return any;
}

} // namespace

Canvas PaintShipFrame(int frame) {
  const std::vector<Part> parts = ShipModel();
  const float yaw = frame * 3.14159265f / 12.0f;
  const float c = std::cos(yaw), s = std::sin(yaw);
  Canvas canvas(ShipPictureSize, ShipPictureSize);
  const float half = ShipPictureSize / 2.0f;
  const int n = 3;
  for (int y = 0; y < ShipPictureSize; ++y)
    for (int x = 0; x < ShipPictureSize; ++x) {
      Color sum{0, 0, 0, 0};
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          Hit h{0, {}};
          const float sx = x + (i + 0.5f) / n - half, sy = y + (j + 0.5f) / n - half;
          if (!Trace(parts, sx, sy, c, s, h)) continue;
          sum.r += h.color.r;
          sum.g += h.color.g;
          sum.b += h.color.b;
          ++hits;
        }
      if (hits == 0) continue;
      canvas.At(x, y) = Color{sum.r / hits, sum.g / hits, sum.b / hits, hits / float(n * n)};
    }
  LiftBlacks(canvas);
  return canvas;
}

void WriteShipFrames(const std::string& gameDir) {
  for (int f = 0; f < ShipFrames; ++f) {
    char name[64];
    std::snprintf(name, sizeof name, "/gfx/ship1/animfile%04d.png", f);
    WritePng(gameDir + name, PaintShipFrame(f), Alpha::Keep, true);
  }
}

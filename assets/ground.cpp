/*
 * Builds a world's ground line as one height per loop column, with y growing downwards and every
 * landing pad on an exactly flat stretch. Desert and winter start from periodic noise lines, so
 * the ground meets itself where the loop wraps. The city is made from rectangular buildings. In
 * every world FlattenPads runs last. It blends the ground towards each pad, clamps it to the
 * allowed height range, then writes each pad's height across its whole flat zone.
 */
#include "assets/ground.h"
#include "assets/noise.h"
#include "assets/rng.h"
#include <algorithm>
#include <cmath>

using namespace layout;

// Wraps any integer into 0..LoopWidth-1, negatives included: C++ % keeps the sign, so adding
// LoopWidth and taking % again fixes it. E.g. with a 3072 loop, -5 becomes 3067.
int WrapU(int u) { return ((u % LoopWidth) + LoopWidth) % LoopWidth; }

std::vector<PadPlace> PadPlaces(int world) {
  const World& w = Worlds[world];
  std::vector<PadPlace> pads;
  // The home base comes first and is the only pad marked isBase; the platforms follow in their
  // stored order.
  pads.push_back({LoopU(w.base.x), w.base.y, true});
  for (const PadSpot& p : w.platforms) pads.push_back({LoopU(p.x), p.y, false});
  return pads;
}

namespace {

// Distance along the loop the shorter way round, so columns near both ends count as close.
float LoopDistance(float a, float b) {
  float d = std::fabs(a - b);
  return std::min(d, LoopWidth - d);
}

float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Eases the ground towards each pad's height, then makes the pad zones exact.
void FlattenPads(int world, std::vector<float>& top, float ease) {
  const std::vector<PadPlace> pads = PadPlaces(world);
  for (const PadPlace& p : pads)
    for (int u = 0; u < LoopWidth; ++u) {
      const float d = LoopDistance(static_cast<float>(u), p.u);
      // The weight is 1 inside the flat half-width and falls smoothly to 0 over `ease` more
      // columns; e.g. ease 150 at d = FlatHalfWidth + 75 gives 0.5.
      const float w = 1 - SmoothStep((d - FlatHalfWidth) / ease);
      top[u] += (p.y - top[u]) * w;
    }
  // The clamp comes before the pads are stamped, so the pad heights themselves are not clamped.
  for (float& t : top) t = std::clamp(t, static_cast<float>(HighestGround), static_cast<float>(LowestGround));
  for (const PadPlace& p : pads)
    for (int u = 0; u < LoopWidth; ++u)
      if (LoopDistance(static_cast<float>(u), p.u) <= FlatHalfWidth) top[u] = p.y;
}

std::vector<float> HillLine(int world, float mean, float amplitude, float rough, int highest) {
  const std::vector<float> line = PeriodicLine(LoopWidth, 1000 + world, 2, highest, rough);
  std::vector<float> top(LoopWidth);
  for (int u = 0; u < LoopWidth; ++u) top[u] = mean + amplitude * line[u];
  return top;
}

bool InPadZone(int world, float u, float margin) {
  for (const PadPlace& p : PadPlaces(world))
    if (LoopDistance(u, p.u) <= FlatHalfWidth + margin) return true;
  return false;
}

// The city: street level with blocks of buildings; each pad sits on a roof
// exactly as wide as its flat zone.
Ground CityGround(int world) {
  Ground g;
  g.top.assign(LoopWidth, LowestGround - 20.0f);
  Rng rng(3003);
  for (const PadPlace& p : PadPlaces(world)) {
    // Each pad's roof spans 2 * FlatHalfWidth + 1 columns centred on the rounded pad position. The
    // base gets style 4; other pads draw theirs from rng.Int(4).
    const int u0 = static_cast<int>(std::lround(p.u)) - FlatHalfWidth;
    g.buildings.push_back({u0, u0 + 2 * FlatHalfWidth + 1, p.y, p.isBase ? 4 : rng.Int(4)});
  }
  int u = 0;
  while (u < LoopWidth) {
    const int width = 60 + rng.Int(150);
    const int gap = rng.Int(3) == 0 ? 10 + rng.Int(30) : 0;
    bool clear = true;
    // Every fourth column of the block is tested against the pad zones with a 2-column margin. A
    // block that would touch a pad is left out, and u still moves past its width and gap.
    for (int k = u; k < u + width && clear; k += 4) clear = !InPadZone(world, static_cast<float>(k), 2);
    if (clear) {
      const float roof = static_cast<float>(rng.Range(HighestGround + 20, LowestGround - 80));
      g.buildings.push_back({u, u + width, std::round(roof), rng.Int(4)});
    }
    u += width + gap;
  }
  for (const Building& b : g.buildings)
    for (int k = b.u0; k < b.u1; ++k) {
      // Buildings may run past the loop end, so columns are wrapped; where buildings overlap, the
      // higher roof (smaller y) wins.
      float& t = g.top[WrapU(k)];
      t = std::min(t, b.top);
    }
  // An ease of 1 makes the ground beside each roof almost a step, so buildings keep their sharp
  // sides.
  FlattenPads(world, g.top, 1.0f);
  return g;
}

} // namespace

Ground MakeGround(int world) {
  if (world == 2) return CityGround(world);
  Ground g;
  if (world == 0) { // desert: long dunes and a few mesas
    g.top = HillLine(world, 80, 230, 1.1f, 36);
    const std::vector<float> mesa = PeriodicLine(LoopWidth, 77, 3, 9, 0.6f);
    for (int u = 0; u < LoopWidth; ++u)
      if (mesa[u] > 0.55f) g.top[u] -= 120 * SmoothStep((mesa[u] - 0.55f) * 12);
  } else { // winter: jagged mountains
    g.top = HillLine(world, 40, 300, 0.9f, 60);
  }
  FlattenPads(world, g.top, 150.0f);
  return g;
}

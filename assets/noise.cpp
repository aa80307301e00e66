/*
 * Builds smooth noise that repeats along x. Noise2::At blends random lattice values with a quintic
 * curve, wrapping the lattice only in x. Fbm stacks such layers at doubling frequency while
 * keeping the same repeat length. PeriodicLine sums whole-cycle sines, so its last sample runs on
 * into its first.
 */
#include "assets/noise.h"
#include "assets/rng.h"
#include <cmath>

namespace {

float Hash(std::uint64_t seed, int x, int y) {
  std::uint64_t h = seed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * 0x9E3779B97F4A7C15ull);
  h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 29)) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  // Keeps the low 24 bits, 0..16777215, and divides by half of that span, giving -1..1.
  return static_cast<float>(h & 0xFFFFFF) / 8388607.5f - 1.0f;
}

float Smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// A modulo that stays non-negative: Wrap(-1, 12) is 11, where -1 % 12 alone gives -1.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

} // namespace

float Noise2::At(float x, float y) const {
  const float fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const float tx = Smooth(x - fx), ty = Smooth(y - fy);
  // Only x wraps. With period 12, x0 = 11 pairs lattice 11 with lattice 0, so the noise repeats
  // every 12 cells, while y does not repeat.
  const int xa = Wrap(x0, period), xb = Wrap(x0 + 1, period);
  const float a = Hash(seed, xa, y0), b = Hash(seed, xb, y0);
  const float c = Hash(seed, xa, y0 + 1), d = Hash(seed, xb, y0 + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(const Noise2& n, float x, float y, int octaves, float gain) {
  float sum = 0, weight = 1, norm = 0;
  Noise2 layer = n;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * layer.At(x, y);
    norm += weight;
    weight *= gain;
    x *= 2;
    y *= 2;
    // Doubling the period along with x keeps the repeat at the same distance in the caller's
    // coordinates, so each octave still joins where the loop closes.
    layer.period *= 2;
    layer.seed += 0x51ED27ull;
  }
  // Dividing by the weight sum (1 + 0.5 + 0.25 = 1.75 for three octaves at gain 0.5) keeps the sum
  // about -1..1.
  return sum / norm;
}

std::vector<float> PeriodicLine(int length, std::uint64_t seed, int lowest, int highest, float rough) {
  Rng rng(seed);
  std::vector<float> line(length, 0.0f);
  for (int k = lowest; k <= highest; ++k) {
    // Integer k makes each sine finish exactly k cycles over the line. The amplitude falls as
    // k^-rough, with a random factor of 0.5..1, and the draws come in a fixed order per k, so one
    // seed gives one line.
    const float amp = std::pow(static_cast<float>(k), -rough) * static_cast<float>(rng.Range(0.5, 1.0));
    const float phase = static_cast<float>(rng.Range(0, 6.2831853));
    for (int i = 0; i < length; ++i)
      line[i] += amp * std::sin(6.2831853f * k * i / length + phase);
  }
  // Starting from a tiny peak avoids a zero divisor when nothing was summed, for example when
  // lowest > highest.
  float peak = 1e-6f;
  for (float v : line) peak = std::fmax(peak, std::fabs(v));
  for (float& v : line) v /= peak;
  return line;
}

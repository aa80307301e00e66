// Smooth noise for textures and ground lines. Periodic in x, so a texture
// that spans the three tiles of a layer joins where the loop closes.
#pragma once
#include <cstdint>
#include <vector>

struct Noise2 {
  int period;   // lattice cells across the loop in x
  std::uint64_t seed;
  float At(float x, float y) const; // x, y in cells; about -1..1
};

// Fractal sum: `octaves` layers, each twice the frequency and `gain` the weight.
float Fbm(const Noise2& n, float x, float y, int octaves, float gain = 0.5f);

// A periodic line over `length` samples: a sum of sines whose wavelengths
// divide the length; amplitude falls with frequency (rougher with larger `rough`).
std::vector<float> PeriodicLine(int length, std::uint64_t seed, int lowest, int highest, float rough);

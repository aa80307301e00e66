// The synthesizer: oscillators, envelopes, filters and a small reverb, all in
// plain floats at SampleRate.
#pragma once
#include "assets/audio_io.h"
#include "assets/rng.h"
#include <cmath>
#include <vector>

constexpr float TwoPi = 6.2831853f;

float MidiToHz(float note);

// Band-limited-enough oscillators of phase p (cycles).
float SineWave(double p);
float TriangleWave(double p);
// Saw and square with the step smoothed over one sample (polyBLEP); dt is
// the phase step per sample.
float SawWave(double p, double dt);
float SquareWave(double p, double dt);

// Linear attack, exponential-ish decay to sustain, release after `hold` seconds.
float Adsr(float t, float attack, float decay, float sustain, float hold, float release);

struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad LowPass(float hz, float q);
  static Biquad HighPass(float hz, float q);
  static Biquad BandPass(float hz, float q);
  void SetLowPass(float hz, float q);
  void SetBandPass(float hz, float q); // keeps the filter's memory
  float Run(float x);
};

// Schroeder reverb, mono in, stereo out.
struct Reverb {
  std::vector<std::vector<float>> combs;
  std::vector<size_t> combPos;
  std::vector<float> combStore;
  std::vector<std::vector<float>> allpass;
  std::vector<size_t> allPos;
  float feedback, damp;
  Reverb(float size, float damping);
  void Run(float in, float& left, float& right);
};

// Short fades at both ends of a one-shot, so it starts and stops without a click.
void FadeEnds(std::vector<float>& s, int channels, float inSeconds, float outSeconds);
void Normalize(std::vector<float>& s, float peak);

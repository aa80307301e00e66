/*
 * Builds sounds from plain functions of phase or time. The oscillators take a phase in cycles and
 * use only its fractional part, and the saw and square correct their jumps with a polynomial step.
 * Adsr gives an amplitude for a time in seconds. Each Biquad keeps normalized coefficients next to
 * two samples of input and output history, so the Set calls retune a running filter without
 * clearing it. Reverb runs eight damped comb delays in parallel, splits them between the two
 * channels, then passes the result through four stages that mix the channels. FadeEnds and
 * Normalize reshape a finished interleaved buffer.
 */
#include "assets/synth.h"
#include <algorithm>

// Note 69 gives 440 Hz, and each 12 notes double it, so note 81 gives 880 Hz.
float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

float SineWave(double p) { return static_cast<float>(std::sin(TwoPi * (p - std::floor(p)))); }

float TriangleWave(double p) {
  const float f = static_cast<float>(p - std::floor(p));
  // The wave runs from -1 at phase 0 up to 1 at phase 0.5 and back down; phases 0.25 and 0.75 both
  // give 0.
  return f < 0.5f ? 4 * f - 1 : 3 - 4 * f;
}

namespace {
// The correction is nonzero only within one phase step of a wrap. It rises from -1 at t=0 to 0 at
// t=dt, and from 0 at t=1-dt to 1 at t=1.
float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1);
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return static_cast<float>(t * t + t + t + 1);
  }
  return 0;
}
} // namespace

float SawWave(double p, double dt) {
  const double t = p - std::floor(p);
  // The raw saw jumps from 1 to -1 at the wrap, and subtracting the correction pulls both sides
  // toward 0. For example, t=0 gives -1-(-1)=0.
  return static_cast<float>(2 * t - 1) - PolyBlep(t, dt);
}

float SquareWave(double p, double dt) {
  const double t = p - std::floor(p);
  // h is the phase moved on by half a cycle. This puts the second correction on the falling edge
  // at t=0.5, while the first sits on the rising edge at t=0.
  double h = t + 0.5;
  h -= std::floor(h);
  return (t < 0.5 ? 1.0f : -1.0f) + PolyBlep(t, dt) - PolyBlep(h, dt);
}

float Adsr(float t, float attack, float decay, float sustain, float hold, float release) {
  if (t < 0) return 0;
  float level;
  if (t < attack) level = t / attack;
  else level = sustain + (1 - sustain) * std::exp(-(t - attack) / std::max(decay, 1e-4f));
  // The release starts from the level at `hold`, computed again rather than taken from `level`,
  // and falls as a square. Halfway through the release the output is a quarter of that level.
  if (t > hold) {
    const float r = (t - hold) / std::max(release, 1e-4f);
    if (r >= 1) return 0;
    const float atHold = hold < attack ? hold / attack : sustain + (1 - sustain) * std::exp(-(hold - attack) / std::max(decay, 1e-4f));
    return atHold * (1 - r) * (1 - r);
  }
  return level;
}

//------------------------------------------------------------------------------
static Biquad Make(float b0, float b1, float b2, float a0, float a1, float a2) {
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}

Biquad Biquad::LowPass(float hz, float q) {
  Biquad f;
  f.SetLowPass(hz, q);
  return f;
}

void Biquad::SetLowPass(float hz, float q) {
  // The cutoff is clamped to 0.45 of SampleRate. The coefficients are copied field by field, so
  // the history x1 to y2 survives.
  const float w = TwoPi * std::min(hz, SampleRate * 0.45f) / SampleRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
  const Biquad n = Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  b0 = n.b0; b1 = n.b1; b2 = n.b2; a1 = n.a1; a2 = n.a2;
}

void Biquad::SetBandPass(float hz, float q) {
  const Biquad n = BandPass(hz, q);
  b0 = n.b0; b1 = n.b1; b2 = n.b2; a1 = n.a1; a2 = n.a2;
}

Biquad Biquad::HighPass(float hz, float q) {
  const float w = TwoPi * hz / SampleRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
  return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::BandPass(float hz, float q) {
  const float w = TwoPi * hz / SampleRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
  return Make(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

// Direct form I: the output mixes the current and two past inputs, minus the two past outputs, and
// then both histories shift by one.
float Biquad::Run(float x) {
  const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

//------------------------------------------------------------------------------
Reverb::Reverb(float size, float damping) : feedback(0.7f + 0.28f * size), damp(damping) {
  const int combLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int allLengths[4] = {556, 441, 341, 225};
  for (int n : combLengths) combs.emplace_back(static_cast<size_t>(n), 0.0f);
  combPos.assign(combs.size(), 0);
  combStore.assign(combs.size(), 0.0f);
  for (int n : allLengths) allpass.emplace_back(static_cast<size_t>(n), 0.0f);
  allPos.assign(allpass.size(), 0);
}

void Reverb::Run(float in, float& left, float& right) {
  float outL = 0, outR = 0;
  for (size_t i = 0; i < combs.size(); ++i) {
    float& slot = combs[i][combPos[i]];
    const float y = slot;
    // This is a one-pole low-pass on each comb's output. A higher damp keeps more of the previous
    // value and dulls the high frequencies.
    combStore[i] = y * (1 - damp) + combStore[i] * damp;
    slot = in * 0.015f + combStore[i] * feedback;
    if (++combPos[i] == combs[i].size()) combPos[i] = 0;
    (i % 2 ? outR : outL) += y;
  }
  for (size_t i = 0; i < allpass.size(); ++i) {
    float& slot = allpass[i][allPos[i]];
    const float buf = slot;
    const float mid = (outL + outR) * 0.5f;
    // Each stage stores the mean of both channels plus half its old sample. It adds half the
    // difference between buffer and mean to the left channel and subtracts it from the right.
    slot = mid + buf * 0.5f;
    const float diff = buf - mid;
    outL += diff * 0.5f;
    outR -= diff * 0.5f;
    if (++allPos[i] == allpass[i].size()) allPos[i] = 0;
  }
  left = outL;
  right = outR;
}

// Fade-in scales frame i by i/in, so the first frame is silent. Fade-out does the same counting
// back from the last frame. With in=4 the first frames are scaled by 0, 0.25, 0.5 and 0.75. A
// length under one frame gives 0 and skips its loop.
void FadeEnds(std::vector<float>& s, int channels, float inSeconds, float outSeconds) {
  const size_t frames = s.size() / channels;
  const size_t in = std::min(frames, static_cast<size_t>(inSeconds * SampleRate));
  const size_t out = std::min(frames, static_cast<size_t>(outSeconds * SampleRate));
  for (size_t i = 0; i < in; ++i)
    for (int c = 0; c < channels; ++c) s[i * channels + c] *= static_cast<float>(i) / in;
  for (size_t i = 0; i < out; ++i)
    for (int c = 0; c < channels; ++c) s[(frames - 1 - i) * channels + c] *= static_cast<float>(i) / out;
}

void Normalize(std::vector<float>& s, float peak) {
  // Starting at 1e-6 keeps a silent buffer from dividing by zero. A largest magnitude of 0.5 with
  // peak 0.9 scales every sample by 1.8.
  float m = 1e-6f;
  for (float v : s) m = std::max(m, std::fabs(v));
  for (float& v : s) v *= peak / m;
}

/*
 * Synthesizes the game's sound effects as mono sample buffers and writes them as WAV files under
 * sound/. Looping sounds are rendered longer than their loop, and LoopSeamless folds the extra
 * tail over the start. One-shots pass through OneShot, which normalises them and fades their ends.
 * Each generator seeds its own Rng, so a run reproduces the same samples.
 */
#include "assets/sfx.h"
#include "assets/rng.h"
#include "assets/synth.h"
#include <algorithm>
#include <cmath>

namespace {

std::vector<float> Buffer(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * SampleRate), 0.0f); }
float Time(size_t i) { return static_cast<float>(i) / SampleRate; }

// Scales the sound to the given peak, fades both ends, and wraps it as a one-channel Sound.
Sound OneShot(std::vector<float> s, float peak) {
  Normalize(s, peak);
  FadeEnds(s, 1, 0.002f, 0.03f);
  return Sound{1, std::move(s)};
}

//------------------------------------------------------------------------------
// Engine: a buzzing saw over rumbling noise; idle is a soft low hum.
std::vector<float> Engine(float seconds, float hz, float noiseLevel, float buzz, std::uint64_t seed) {
  std::vector<float> s = Buffer(seconds);
  Rng rng(seed);
  Biquad rumble = Biquad::LowPass(380, 0.9f), tone = Biquad::LowPass(900, 0.7f);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    // A ±3% pitch wobble at 7 Hz.
    const float wobble = 1 + 0.03f * std::sin(TwoPi * 7 * t);
    // phase counts cycles. The square wave runs at phase·0.5, an octave below the saw.
    phase += hz * wobble / SampleRate;
    const float noise = rumble.Run(static_cast<float>(rng.Range(-1, 1)));
    s[i] = tone.Run(buzz * SawWave(phase, hz / SampleRate) + buzz * 0.5f * SquareWave(phase * 0.5, hz * 0.5 / SampleRate)) + noiseLevel * noise;
  }
  return s;
}

Sound Motor() {
  const std::vector<float> s = Engine(1.25f, 74, 2.2f, 0.5f, 11);
  // Renders 1.25 s and keeps 1 s, so the last 0.25 s is exactly what LoopSeamless needs for its
  // crossfade.
  Sound out = LoopSeamless(s, SampleRate, static_cast<size_t>(0.25f * SampleRate));
  Normalize(out.samples, 0.55f);
  return out;
}

Sound MotorIdle() {
  const std::vector<float> s = Engine(1.25f, 46, 0.8f, 0.35f, 12);
  Sound out = LoopSeamless(s, SampleRate, static_cast<size_t>(0.25f * SampleRate));
  Normalize(out.samples, 0.3f);
  return out;
}

//------------------------------------------------------------------------------
// Ambience loops.
Sound Ambience(float lowHz, float highHz, float sweepHz, std::uint64_t seed, float peak) {
  std::vector<float> s = Buffer(4.5f);
  Rng rng(seed);
  Biquad band = Biquad::BandPass(lowHz, 0.7f);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    const float centre = lowHz + (highHz - lowHz) * (0.5f + 0.5f * std::sin(TwoPi * sweepHz * t));
    // The band-pass centre sweeps between lowHz and highHz at sweepHz. The filter is retuned every
    // 64 samples rather than on each sample.
    if (i % 64 == 0) band.SetBandPass(centre, 0.8f);
    // The loudness swings between 0.4 and 1.0 at 1.7 times the sweep rate, so it does not line up
    // with the sweep.
    s[i] = band.Run(static_cast<float>(rng.Range(-1, 1))) * (0.7f + 0.3f * std::sin(TwoPi * sweepHz * 1.7f * t));
  }
  // Keeps 4 s of the 4.5 s buffer and crossfades the last half second over the start.
  Sound out = LoopSeamless(s, 4 * SampleRate, SampleRate / 2);
  Normalize(out.samples, peak);
  return out;
}

Sound Rain() {
  std::vector<float> s = Buffer(4.5f);
  Rng rng(31);
  Biquad hiss = Biquad::HighPass(2500, 0.7f);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.25f * hiss.Run(static_cast<float>(rng.Range(-1, 1)));
  for (int drop = 0; drop < 1400; ++drop) { // single drops: short pitched ticks
    // The drop start stops 2000 samples before the end, leaving room for the 600-sample tick that
    // follows.
    const size_t at = static_cast<size_t>(rng.Range(0, s.size() - 2000));
    const float hz = static_cast<float>(rng.Range(1800, 5000)), amp = static_cast<float>(rng.Range(0.05, 0.5));
    for (size_t k = 0; k < 600; ++k) s[at + k] += amp * std::exp(-Time(k) * 300) * std::sin(TwoPi * hz * Time(k));
  }
  Sound out = LoopSeamless(s, 4 * SampleRate, SampleRate / 2);
  Normalize(out.samples, 0.5f);
  return out;
}

//------------------------------------------------------------------------------
// One-shots.
Sound Crash() {
  std::vector<float> s = Buffer(0.8f);
  Rng rng(41);
  Biquad low = Biquad::LowPass(1400, 0.8f);
  const float partials[5] = {180, 417, 663, 1130, 1780};
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    float ring = 0;
    // Five partials, each decaying faster (rate 6 + 4k) and starting quieter (1/(1 + 0.5k)) than
    // the one below.
    for (int k = 0; k < 5; ++k) ring += std::sin(TwoPi * partials[k] * t) * std::exp(-t * (6 + 4 * k)) / (1 + k * 0.5f);
    s[i] = 1.6f * low.Run(static_cast<float>(rng.Range(-1, 1))) * std::exp(-t * 14) + 0.5f * ring;
  }
  return OneShot(s, 0.85f);
}

Sound Gear(bool out) {
  std::vector<float> s = Buffer(0.55f);
  Rng rng(out ? 51 : 52);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    // Gear out sweeps the whirr down from 300 to 160 Hz over 0.4 s; gear in sweeps it up from 160
    // to 300 Hz.
    const float sweep = out ? 300 - 140 * t / 0.4f : 160 + 140 * t / 0.4f;
    phase += sweep / SampleRate;
    const float whirr = t < 0.4f ? 0.35f * SquareWave(phase, sweep / SampleRate) * (0.6f + 0.4f * std::sin(TwoPi * 30 * t)) : 0;
    const float clunkT = t - 0.4f;
    // At 0.4 s the whirr stops and a clunk starts: a decaying 90 Hz tone plus noise.
    const float clunk = clunkT > 0 ? std::exp(-clunkT * 40) * (std::sin(TwoPi * 90 * clunkT) + 0.4f * static_cast<float>(rng.Range(-1, 1))) : 0;
    s[i] = whirr * Adsr(t, 0.02f, 1, 1, 0.38f, 0.03f) + clunk;
  }
  return OneShot(s, 0.6f);
}

Sound Landing() {
  std::vector<float> s = Buffer(0.6f);
  Rng rng(61);
  Biquad low = Biquad::LowPass(600, 0.7f);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    // The thump's frequency factor falls as (70 - 30t), under a low rumble of filtered noise.
    s[i] = std::sin(TwoPi * (70 - 30 * t) * t) * std::exp(-t * 9) + 0.8f * low.Run(static_cast<float>(rng.Range(-1, 1))) * std::exp(-t * 6);
  }
  return OneShot(s, 0.7f);
}

Sound Explosion() {
  std::vector<float> s = Buffer(2.8f);
  Rng rng(71);
  Biquad low = Biquad::LowPass(900, 0.6f), deep = Biquad::LowPass(120, 0.8f);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    const float n = static_cast<float>(rng.Range(-1, 1));
    const float crackle = rng.Unit() < 0.002 * std::exp(-t * 2) ? static_cast<float>(rng.Range(-0.5, 0.5)) : 0;
    // The attack reaches full level after 5 ms (t·200). Crackles become rarer as t grows, because
    // their chance per sample decays as exp(-2t).
    s[i] = (low.Run(n) * 1.2f + 3 * deep.Run(n)) * std::exp(-t * 1.6f) * std::min(1.0f, t * 200) + crackle;
  }
  Normalize(s, 1.0f);
  // Normalising to 1 first sets how hard tanh bites: a full peak maps to about 0.987, so the
  // quieter parts rise relative to the peaks. OneShot then rescales the result.
  for (float& v : s) v = std::tanh(2.5f * v); // a blast fills the speaker
  return OneShot(s, 0.95f);
}

// Bright bell notes in a quick run.
Sound Chime(const std::vector<float>& notes, float step, float length, float peak) {
  std::vector<float> s = Buffer(length);
  for (size_t n = 0; n < notes.size(); ++n) {
    const float hz = MidiToHz(notes[n]), start = n * step;
    // Note n starts at n·step seconds. A start past the buffer's end gives an empty loop.
    for (size_t i = static_cast<size_t>(start * SampleRate); i < s.size(); ++i) {
      const float t = Time(i) - start;
      // Three slightly stretched partials, a 2.5 ms attack (t·400) and a decay at rate 5.
      s[i] += (std::sin(TwoPi * hz * t) + 0.4f * std::sin(TwoPi * hz * 2.01f * t) + 0.15f * std::sin(TwoPi * hz * 3.98f * t)) *
              std::exp(-t * 5) * std::min(1.0f, t * 400);
    }
  }
  return OneShot(s, peak);
}

Sound Bonus() {
  std::vector<float> notes;
  // The notes climb 72, 77, 78, 83 …, alternating steps of 5 and 1.
  for (int i = 0; i < 8; ++i) notes.push_back(72.0f + i * 3 + (i % 2) * 2);
  return Chime(notes, 0.045f, 0.9f, 0.6f);
}

//------------------------------------------------------------------------------
// The customer's radio call: a squelch, then a voice-like babble of syllables
// (pitched pulses through moving vowel formants), band-limited like a small
// loudspeaker, with hiss and crackle, and a closing squelch.
float Formants(float pulse, Biquad* f, int n) {
  float sum = 0;
  // The second formant filter is added at half weight.
  for (int k = 0; k < n; ++k) sum += f[k].Run(pulse) / (1 + k);
  return sum;
}

Sound Radio() {
  std::vector<float> s = Buffer(2.6f);
  Rng rng(81);
  const float vowels[5][2] = {{730, 1090}, {270, 2290}, {530, 1840}, {570, 840}, {440, 1020}};
  const float start = 0.18f, stop = 2.3f;
  float syllableEnd = start, pitch = 130;
  int vowel = 0;
  Biquad f[2] = {Biquad::BandPass(730, 6), Biquad::BandPass(1090, 8)};
  double phase = 0;
  float gate = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    // A new syllable is picked when the previous one ends, but only before stop. Each gets a
    // random vowel, a pitch of 105..165 Hz, a length of 0.08..0.2 s, and a 15% chance of staying
    // silent.
    if (t >= syllableEnd && t < stop) {
      vowel = rng.Int(5);
      pitch = static_cast<float>(rng.Range(105, 165));
      syllableEnd = t + static_cast<float>(rng.Range(0.08, 0.2));
      gate = rng.Unit() < 0.15 ? 0.0f : 1.0f;
      f[0] = Biquad::BandPass(vowels[vowel][0], 6);
      f[1] = Biquad::BandPass(vowels[vowel][1], 8);
    }
    const float left = std::max(0.0f, syllableEnd - t);
    // The syllable fades out over its last 1/30 s, and the whole voice fades in over 1/40 s after
    // start.
    const float env = (t > start && t < stop) ? gate * std::min(1.0f, left * 30) * std::min(1.0f, (t - start) * 40) : 0;
    const double prev = phase;
    phase += pitch * (1 + 0.1f * std::sin(TwoPi * 3 * t)) / SampleRate;
    // Gives a single impulse on each sample where the phase crosses a whole number. This is a
    // pulse train at the pitch, with ±10% vibrato at 3 Hz.
    const float pulse = std::floor(phase) != std::floor(prev) ? 1.0f : 0.0f;
    const float noise = static_cast<float>(rng.Range(-1, 1));
    float v = 14 * Formants(pulse + 0.02f * noise, f, 2) * env;
    // Louder noise in the first 0.12 s and again from 2.38 to 2.5 s marks the opening and closing
    // squelch.
    const bool squelch = (t < 0.12f) || (t > 2.38f && t < 2.5f);
    v += squelch ? 0.35f * noise : 0.05f * noise;
    if (rng.Unit() < 0.0015) v += static_cast<float>(rng.Range(-0.8, 0.8)); // crackle
    s[i] = v;
  }
  Biquad hp = Biquad::HighPass(350, 0.7f), lp = Biquad::LowPass(2800, 0.9f), lp2 = Biquad::LowPass(3200, 0.7f);
  // The high-pass at 350 Hz and low-passes at 2800 and 3200 Hz confine the sound to the midrange,
  // and tanh then saturates it.
  for (float& v : s) v = std::tanh(2.5f * lp2.Run(lp.Run(hp.Run(v))));
  return OneShot(s, 0.7f);
}

} // namespace

// Needs mono.size() ≥ frames + overlap. The output is the first frames samples, with the first
// overlap samples crossfaded from mono[frames + i] toward mono[i]. The first sample is therefore
// the one that followed the cut, so the end runs straight into the start. overlap 0 gives a plain
// cut.
Sound LoopSeamless(const std::vector<float>& mono, size_t frames, size_t overlap) {
  Sound out{1, std::vector<float>(mono.begin(), mono.begin() + frames)};
  for (size_t i = 0; i < overlap; ++i) {
    const float w = static_cast<float>(i) / overlap;
    out.samples[i] = mono[i] * w + mono[frames + i] * (1 - w);
  }
  return out;
}

void WriteSoundEffects(const std::string& dir) {
  const std::string s = dir + "/sound/";
  WriteWav(s + "motor.wav", Motor());
  WriteWav(s + "motor_idle.wav", MotorIdle());
  WriteWav(s + "crash.wav", Crash());
  WriteWav(s + "gearin.wav", Gear(false));
  WriteWav(s + "gearout.wav", Gear(true));
  WriteWav(s + "landing.wav", Landing());
  WriteWav(s + "explosion.wav", Explosion());
  WriteWav(s + "radio.wav", Radio());
  // Background noise and wind share the Ambience generator, with different bands, sweep rates,
  // seeds and levels.
  WriteWav(s + "bg_noise.wav", Ambience(120, 400, 0.25f, 91, 0.12f));
  WriteWav(s + "rain.wav", Rain());
  WriteWav(s + "wind.wav", Ambience(300, 1200, 0.5f, 92, 0.4f));
  WriteWav(s + "score1.wav", Chime({72, 76, 79, 84}, 0.08f, 1.0f, 0.6f));
  WriteWav(s + "score3.wav", Chime({79, 86}, 0.07f, 0.5f, 0.5f));
  WriteWav(s + "bonus.wav", Bonus());
}

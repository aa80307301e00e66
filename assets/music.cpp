/*
 * Renders a Song into a stereo Sound. Each note becomes samples through Drum or Tone, via a
 * NoteCache that synthesizes each distinct tone once and keeps four takes of each drum. RenderSong
 * mixes the notes into dry left and right buffers with equal-power panning, and into a mono reverb
 * send. The send goes through a Reverb and is added to the dry mix. The result is passed to
 * Normalize with 0.85, and songs that do not loop get their ends faded. A looping song wraps notes
 * that run past the end back to the start.
 */
#include "assets/music.h"
#include "assets/rng.h"
#include "assets/synth.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

float Time(size_t i) { return static_cast<float>(i) / SampleRate; }

// Seconds an instrument rings after its note ends.
float Release(Instrument in) {
  switch (in) {
  case Instrument::Pad: case Instrument::Strings: return 0.9f;
  case Instrument::Bell: case Instrument::Glock: return 1.6f;
  case Instrument::Pluck: return 1.0f;
  default: return 0.25f;
  }
}

std::vector<float> Drum(Instrument in, float len, Rng& rng) {
  // Drum lengths are fixed per instrument: kick 0.45 s, open hat 0.35 s, hand drum 0.5 s, all the
  // others 0.25 s.
  const float seconds = in == Instrument::Kick ? 0.45f : in == Instrument::OpenHat ? 0.35f : in == Instrument::HandDrum ? 0.5f : 0.25f;
  (void)len;
  std::vector<float> s(static_cast<size_t>(seconds * SampleRate));
  Biquad hp = Biquad::HighPass(7000, 0.7f), bp = Biquad::BandPass(1200, 1.2f), low = Biquad::LowPass(3000, 0.7f);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // One noise value is drawn for every sample, whichever drum is playing, so the shared
    // generator advances once per sample.
    const float t = Time(i), n = static_cast<float>(rng.Range(-1, 1));
    switch (in) {
    case Instrument::Kick:
      // The pitch falls from 158 Hz towards 48 Hz as exp(-30t) decays. Accumulating phase keeps
      // the sweep continuous, and t * 2000 fades in the first half millisecond.
      phase += (48 + 110 * std::exp(-t * 30)) / SampleRate;
      s[i] = SineWave(phase) * std::exp(-t * 7) * std::min(1.0f, t * 2000) * 1.3f;
      break;
    case Instrument::Snare:
      s[i] = 0.8f * low.Run(n) * std::exp(-t * 16) + 0.5f * std::sin(TwoPi * 190 * t) * std::exp(-t * 25);
      break;
    case Instrument::Clap: {
      // Three bursts 12 ms apart fill the first 36 ms, each decaying fast; a slower single decay
      // follows as the tail.
      const float bursts = std::exp(-std::fmod(t, 0.012f) * 300) * (t < 0.036f ? 1.0f : 0.0f) + std::exp(-t * 18) * (t >= 0.036f);
      s[i] = bp.Run(n) * bursts * 1.4f;
      break;
    }
    case Instrument::HiHat: s[i] = hp.Run(n) * std::exp(-t * 60) * 0.7f; break;
    case Instrument::OpenHat: s[i] = hp.Run(n) * std::exp(-t * 10) * 0.5f; break;
    case Instrument::Shaker: s[i] = hp.Run(n) * std::sin(3.14159f * std::min(1.0f, t / 0.08f)) * 0.5f; break;
    default: // hand drum: a low skin tone with a slap
      phase += (150 + 60 * std::exp(-t * 40)) / SampleRate;
      s[i] = SineWave(phase) * std::exp(-t * 12) + 0.3f * bp.Run(n) * std::exp(-t * 60);
      break;
    }
  }
  return s;
}

std::vector<float> Tone(Instrument in, float hz, float len, Rng& rng) {
  const float rel = Release(in);
  // The samples cover the note plus the instrument's release; e.g. a 0.5 s Bell note gives (0.5 +
  // 1.6) * 44100 = 92610 samples.
  std::vector<float> s(static_cast<size_t>((len + rel) * SampleRate));
  Biquad filter = Biquad::LowPass(2000, 0.8f);
  // Plucked string: Karplus-Strong with a noise burst.
  std::vector<float> ring(std::max<size_t>(2, static_cast<size_t>(SampleRate / hz)));
  for (float& v : ring) v = static_cast<float>(rng.Range(-1, 1));
  size_t ringPos = 0;
  // p runs at pitch, p2 and p3 are detuned by +0.6% and -0.6% for the thick pad, and pv carries
  // the vibrato.
  double p = 0, p2 = 0, p3 = 0, pv = 0;
  const double dt = hz / SampleRate;
  const float vibratoDepth = in == Instrument::Lead ? 0.006f : in == Instrument::Strings ? 0.003f : 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = Time(i);
    p += hz / SampleRate;
    // The vibrato runs at 5.5 Hz with depth 0.6% for Lead and 0.3% for Strings, faded in over the
    // first third of a second.
    pv += hz * (1 + vibratoDepth * std::sin(TwoPi * 5.5f * t) * std::min(1.0f, t * 3)) / SampleRate;
    p2 += hz * 1.006 / SampleRate;
    p3 += hz * 0.994 / SampleRate;
    float v = 0;
    switch (in) {
    case Instrument::Bass:
      v = filter.Run(SawWave(p, dt)) * Adsr(t, 0.005f, 0.2f, 0.6f, len, 0.08f);
      // The cutoff is retuned every 32 samples rather than every sample; it sweeps from 1200 Hz
      // down towards 300 Hz.
      if (i % 32 == 0) filter.SetLowPass(300 + 900 * std::exp(-t * 8), 0.9f);
      break;
    case Instrument::AcidBass:
      if (i % 32 == 0) filter.SetLowPass(250 + 2600 * std::exp(-t * 10), 4.0f);
      v = 0.6f * filter.Run(SawWave(p, dt)) * Adsr(t, 0.003f, 0.1f, 0.7f, len, 0.04f);
      break;
    case Instrument::Pad:
      if (i == 0) filter.SetLowPass(1400, 0.6f);
      v = filter.Run((SawWave(p, dt) + SawWave(p2, dt) + SawWave(p3, dt)) / 3) * Adsr(t, 0.35f, 1, 0.9f, len, rel);
      break;
    case Instrument::Strings:
      if (i == 0) filter.SetLowPass(2600, 0.6f);
      v = filter.Run((SawWave(pv, dt) + SawWave(p2, dt)) / 2) * Adsr(t, 0.12f, 1, 0.85f, len, rel);
      break;
    case Instrument::Bell:
      v = (SineWave(p) + 0.5f * SineWave(p * 2.76) + 0.25f * SineWave(p * 5.4)) * std::exp(-t * 2.2f) * std::min(1.0f, t * 500) * Adsr(t, 0.001f, 1, 1, len + rel * 0.7f, rel * 0.3f);
      break;
    case Instrument::Glock:
      v = (SineWave(p) + 0.3f * SineWave(p * 3.9)) * std::exp(-t * 3.5f) * std::min(1.0f, t * 800) * Adsr(t, 0.001f, 1, 1, len + rel * 0.7f, rel * 0.3f);
      break;
    case Instrument::Pluck: {
      const size_t next = (ringPos + 1) % ring.size();
      v = ring[ringPos];
      // Karplus-Strong step: each sample played is replaced by 0.497 times the sum of itself and
      // its neighbour, an average scaled by 0.994. Each trip round the ring therefore loses highs
      // and level.
      ring[ringPos] = 0.497f * (ring[ringPos] + ring[next]);
      ringPos = next;
      v *= Adsr(t, 0.001f, 1, 1, len + rel * 0.6f, rel * 0.4f);
      break;
    }
    case Instrument::Lead:
      if (i == 0) filter.SetLowPass(3200, 0.7f);
      v = filter.Run(SquareWave(pv, dt)) * Adsr(t, 0.01f, 0.3f, 0.7f, len, 0.1f);
      break;
    case Instrument::Brass:
      if (i % 32 == 0) filter.SetLowPass(600 + 2400 * std::min(1.0f, t * 12), 0.8f);
      v = filter.Run(SawWave(p, dt)) * Adsr(t, 0.03f, 0.3f, 0.75f, len, 0.12f);
      break;
    default: break;
    }
    s[i] = v;
  }
  return s;
}

bool IsDrum(Instrument in) {
  return in == Instrument::Kick || in == Instrument::Snare || in == Instrument::Clap || in == Instrument::HiHat ||
         in == Instrument::OpenHat || in == Instrument::Shaker || in == Instrument::HandDrum;
}

// Patterns repeat the same notes many times: each distinct note is
// synthesized once. Drums keep a few takes each, used in turn, so repeated
// hits are not identical copies.
class NoteCache {
public:
  const std::vector<float>& Get(Instrument in, float pitch, float seconds) {
    if (IsDrum(in)) {
      // Drum keys ignore pitch and length. The third field cycles 0..3 per instrument, so the
      // first four hits each create a take and later hits reuse them in turn.
      const Key key{in, 0, takeCounter_[static_cast<int>(in)]++ % 4};
      auto it = notes_.find(key);
      if (it == notes_.end()) it = notes_.emplace(key, Drum(in, seconds, rng_)).first;
      return it->second;
    }
    // Tones are keyed by pitch in sixteenths and length in milliseconds; e.g. pitch 60.03 for 0.5
    // s keys as (960, 500), the same key as pitch 60.
    const Key key{in, static_cast<int>(std::lround(pitch * 16)), static_cast<int>(std::lround(seconds * 1000))};
    auto it = notes_.find(key);
    if (it == notes_.end()) it = notes_.emplace(key, Tone(in, MidiToHz(pitch), seconds, rng_)).first;
    return it->second;
  }

private:
  using Key = std::tuple<Instrument, int, int>;
  std::map<Key, std::vector<float>> notes_;
  std::map<int, int> takeCounter_;
  // A fixed seed, and a fresh cache for each RenderSong call, so the same song gives the same
  // samples on every run.
  Rng rng_{4242};
};

} // namespace

Sound RenderSong(const Song& song) {
  const float secondsPerBeat = 60.0f / song.bpm;
  // The song's beats in frames: e.g. 64 beats at 120 bpm is 32 s, which is 1,411,200 frames. A
  // non-looping song adds its tail on top.
  const size_t body = static_cast<size_t>(std::lround(song.beats * secondsPerBeat * SampleRate));
  const size_t frames = song.loops ? body : body + static_cast<size_t>(song.tailSeconds * SampleRate);
  std::vector<float> dryL(frames), dryR(frames), send(frames);
  NoteCache cache;
  for (const Track& tr : song.tracks) {
    // Equal-power panning: pan -1 sends all of the gain left, and pan 0 gives each side gain *
    // 0.707, keeping loudness even across the field.
    const float left = tr.gain * std::sqrt(0.5f * (1 - tr.pan)), right = tr.gain * std::sqrt(0.5f * (1 + tr.pan));
    for (const Note& n : tr.notes) {
      const float len = n.length * secondsPerBeat;
      const std::vector<float>& s = cache.Get(tr.instrument, n.pitch, len);
      const size_t start = static_cast<size_t>(std::lround(n.beat * secondsPerBeat * SampleRate));
      for (size_t i = 0; i < s.size(); ++i) {
        size_t at = start + i;
        if (at >= frames) {
          if (!song.loops) break;
          // A looping song folds samples past the end back to the start, so notes ring on into the
          // beginning; a non-looping song drops them.
          at %= frames;
        }
        const float v = s[i] * n.velocity;
        dryL[at] += v * left;
        dryR[at] += v * right;
        // The reverb send is scaled by the track gain but not panned.
        send[at] += v * tr.gain * tr.reverb;
      }
    }
  }
  // Reverb: a looping song runs the loop through it twice and keeps the
  // second pass, so the tail of the end rings on into the start.
  Reverb reverb(song.reverbSize, 0.35f);
  Sound out{2, std::vector<float>(frames * 2)};
  // On a looping song the first pass only fills the reverb with the end of the loop, and its
  // output is discarded.
  const int passes = song.loops ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (size_t i = 0; i < frames; ++i) {
      float wl, wr;
      reverb.Run(send[i], wl, wr);
      if (pass != passes - 1) continue;
      out.samples[2 * i] = dryL[i] + wl;
      out.samples[2 * i + 1] = dryR[i] + wr;
    }
  Normalize(out.samples, 0.85f);
  // Fading is left out for looping songs, whose ends must join.
  if (!song.loops) FadeEnds(out.samples, 2, 0.005f, 1.5f);
  return out;
}

#include "assets/songs.h"
#include "assets/music.h"
#include "assets/rng.h"
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Chord {
  int root;                // MIDI note of the root (bass register is chosen by the track)
  std::vector<int> tones;  // intervals above the root
};

// Steps of a bar as a 16-character string: 'x' accent, 'o' soft, anything else rest.
void Pattern(Track& t, const std::string& steps, int barFrom, int barTo, float pitch = 60) {
  const float stepBeats = 4.0f / steps.size();
  for (int bar = barFrom; bar < barTo; ++bar)
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] != 'x' && steps[i] != 'o') continue;
      t.notes.push_back({bar * 4 + i * stepBeats, stepBeats, pitch, steps[i] == 'x' ? 1.0f : 0.55f});
    }
}

// Bass line: 'r' root, 'o' octave up, 'f' fifth, '-' holds on.
void BassLine(Track& t, const std::vector<Chord>& prog, const std::string& steps, int barFrom, int barTo, int octave) {
  const float stepBeats = 4.0f / steps.size();
  for (int bar = barFrom; bar < barTo; ++bar) {
    const Chord& c = prog[bar % prog.size()];
    for (size_t i = 0; i < steps.size(); ++i) {
      int offset;
      switch (steps[i]) {
      case 'r': offset = 0; break;
      case 'o': offset = 12; break;
      case 'f': offset = 7; break;
      default: continue;
      }
      size_t len = 1;
      while (i + len < steps.size() && steps[i + len] == '-') ++len;
      t.notes.push_back({bar * 4 + i * stepBeats, len * stepBeats * 0.9f, static_cast<float>(c.root + octave * 12 + offset), 1.0f});
    }
  }
}

void Chords(Track& t, const std::vector<Chord>& prog, int barFrom, int barTo, int octave, float beatsEach = 4, float velocity = 0.8f) {
  for (int bar = barFrom; bar < barTo; ++bar) {
    const Chord& c = prog[bar % prog.size()];
    for (float b = 0; b < 4; b += beatsEach)
      for (int iv : c.tones)
        t.notes.push_back({bar * 4 + b, beatsEach * 0.95f, static_cast<float>(c.root + octave * 12 + iv), velocity});
  }
}

void Arpeggio(Track& t, const std::vector<Chord>& prog, int barFrom, int barTo, int octave, float stepBeats, const std::vector<int>& order) {
  for (int bar = barFrom; bar < barTo; ++bar) {
    const Chord& c = prog[bar % prog.size()];
    int k = 0;
    for (float b = 0; b < 4; b += stepBeats, ++k) {
      const int idx = order[k % order.size()];
      const int iv = c.tones[idx % c.tones.size()] + 12 * static_cast<int>(idx / c.tones.size());
      t.notes.push_back({bar * 4 + b, stepBeats * 1.5f, static_cast<float>(c.root + octave * 12 + iv), k % 4 == 0 ? 1.0f : 0.7f});
    }
  }
}

// A melody over two bars: rhythm cells from a small set, chord tones on the
// strong beats, steps of the scale in between. `variation` re-draws the
// second bar so repeats are not exact copies.
struct Motif {
  std::vector<Note> notes; // beats relative to the motif start, pitch = scale index
};

Motif MakeMotif(Rng& rng, int length, float density) {
  static const std::vector<std::vector<float>> cells = {
      {1, 1}, {0.5f, 0.5f, 1}, {1.5f, 0.5f}, {0.5f, 1, 0.5f}, {2}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f}};
  Motif m;
  int degree = rng.Int(3) * 2;
  float beat = 0;
  while (beat < length * 4 - 0.01f) {
    const std::vector<float>& cell = cells[rng.Int(static_cast<int>(cells.size()))];
    for (float d : cell) {
      if (beat >= length * 4 - 0.01f) break;
      const bool strong = static_cast<int>(beat * 2) % 4 == 0;
      if (rng.Unit() < density || strong) {
        const int step = strong ? (rng.Int(2) ? 2 : -2) : (rng.Int(2) ? 1 : -1);
        degree = std::max(-2, std::min(9, degree + step * (rng.Unit() < 0.2 ? 2 : 1)));
        m.notes.push_back({beat, d, static_cast<float>(degree), 0.8f + 0.2f * strong});
      }
      beat += d;
    }
  }
  return m;
}

void PlayMotif(Track& t, const Motif& m, const std::vector<int>& scale, int tonic, float startBeat, int transpose = 0) {
  for (const Note& n : m.notes) {
    const int deg = static_cast<int>(n.pitch) + transpose;
    const int size = static_cast<int>(scale.size());
    const int octave = (deg >= 0 ? deg / size : (deg - size + 1) / size);
    const int idx = deg - octave * size;
    t.notes.push_back({startBeat + n.beat, n.length * 0.92f, static_cast<float>(tonic + octave * 12 + scale[idx]), n.velocity});
  }
}

const std::vector<int> Major = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> Minor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> Phrygian = {0, 1, 4, 5, 7, 8, 10}; // with the raised third

//------------------------------------------------------------------------------
// Title: bright and adventurous, 120 bpm, 32 bars, loops.
Song TitleSong() {
  Song s;
  s.bpm = 120;
  s.beats = 32 * 4;
  const std::vector<Chord> prog = {{57, {0, 3, 7}}, {53, {0, 4, 7}}, {48, {0, 4, 7}}, {55, {0, 4, 7}},
                                   {57, {0, 3, 7}}, {53, {0, 4, 7}}, {55, {0, 4, 7}}, {52, {0, 4, 7, 10}}};
  Track kick{Instrument::Kick, 0.9f, 0, 0.05f}, snare{Instrument::Snare, 0.5f, 0.1f, 0.2f}, hat{Instrument::HiHat, 0.25f, 0.3f, 0.1f};
  Pattern(kick, "x.......x.x.....", 4, 32);
  Pattern(snare, "....x.......x...", 4, 32);
  Pattern(hat, "x.o.x.o.x.o.x.oo", 4, 32);
  Track bass{Instrument::Bass, 0.55f, 0, 0.05f};
  BassLine(bass, prog, "r-.r.o..r-.f.o..", 0, 32, -1);
  Track pad{Instrument::Pad, 0.22f, -0.3f, 0.5f};
  Chords(pad, prog, 0, 32, 0);
  Track arp{Instrument::Pluck, 0.3f, 0.4f, 0.3f};
  Arpeggio(arp, prog, 8, 32, 1, 0.5f, {0, 1, 2, 3, 2, 1});
  Track lead{Instrument::Lead, 0.28f, 0, 0.35f};
  Rng rng(1001);
  const Motif a = MakeMotif(rng, 2, 0.6f), b = MakeMotif(rng, 2, 0.7f);
  for (int bar = 8; bar < 32; bar += 2) {
    const bool partB = bar >= 16 && bar < 24;
    PlayMotif(lead, partB ? b : a, Minor, 69, bar * 4.0f, (bar / 2) % 2 ? 2 : 0);
  }
  s.tracks = {kick, snare, hat, bass, pad, arp, lead};
  return s;
}

// Level jingle: a short brass fanfare rising to the tonic, its last chord
// ringing out. Over in a few seconds, so it never runs on under the next
// level's song.
Song LevelJingle() {
  Song s;
  s.bpm = 120;
  s.beats = 7;
  s.loops = false;
  s.tailSeconds = 1.5f;
  const float third = 1.0f / 3;
  // {beat, beats, melody, harmony below (0: none)}; the pad fills out the last chord.
  const float fanfare[][4] = {{0, third, 55, 0},   {third, third, 60, 0}, {2 * third, third, 64, 0}, {1, 1, 67, 64},
                              {2, 0.5f, 69, 65}, {2.5f, 0.5f, 71, 67},  {3, 4, 72, 67}};
  Track brass{Instrument::Brass, 0.45f, 0, 0.35f}, horns{Instrument::Brass, 0.3f, -0.3f, 0.35f};
  for (const auto& f : fanfare) {
    brass.notes.push_back({f[0], f[1], f[2], 1});
    if (f[3] > 0) horns.notes.push_back({f[0], f[1], f[3], 0.8f});
  }
  Track bass{Instrument::Bass, 0.5f}, kick{Instrument::Kick, 0.7f}, snare{Instrument::Snare, 0.35f, 0.1f, 0.3f};
  const float bassLine[][3] = {{1, 1, 36}, {2, 0.5f, 41}, {2.5f, 0.5f, 43}, {3, 4, 36}};
  for (const auto& b : bassLine) {
    bass.notes.push_back({b[0], b[1] * 0.9f, b[2], 1});
    kick.notes.push_back({b[0], 0.5f, 0, 1});
  }
  for (float b : {0.0f, third, 2 * third}) snare.notes.push_back({b, third, 0, 0.6f});
  Track pad{Instrument::Pad, 0.22f, 0.3f, 0.5f}, glock{Instrument::Glock, 0.25f, 0.4f, 0.5f};
  for (float p : {48, 55, 60, 64}) pad.notes.push_back({3, 4, p, 0.9f});
  const float sparkle[] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) glock.notes.push_back({3 + 0.25f * k, 0.5f, sparkle[k], 0.8f});
  s.tracks = {brass, horns, bass, kick, snare, pad, glock};
  return s;
}

// Game over: one slow falling phrase in A minor over a bass that steps down
// to the tonic, then the last chord dies away: over while the player types a
// name, long before the title song.
Song GameOverJingle() {
  Song s;
  s.bpm = 90;
  s.beats = 6;
  s.loops = false;
  s.tailSeconds = 1.8f;
  s.reverbSize = 0.7f;
  // {beat, beats, bass, melody, the chord's third}: Am, G, F, E, Am, the
  // strings holding each chord an octave above the bass.
  const float steps[][5] = {{0, 1, 45, 76, 3}, {1, 1, 43, 74, 4}, {2, 1, 41, 72, 4}, {3, 1, 40, 71, 4}, {4, 2, 45, 69, 3}};
  Track strings{Instrument::Strings, 0.3f, -0.2f, 0.6f}, bass{Instrument::Bass, 0.4f}, bell{Instrument::Bell, 0.4f, 0.3f, 0.6f};
  for (const auto& st : steps) {
    for (float above : {12.0f, 12 + st[4], 19.0f}) strings.notes.push_back({st[0], st[1], st[2] + above, 0.8f});
    bass.notes.push_back({st[0], st[1] * 0.95f, st[2], 1});
    bell.notes.push_back({st[0], st[1], st[3], 0.9f});
  }
  s.tracks = {strings, bass, bell};
  return s;
}

// Desert: hand drums, a plucked string in a Phrygian-dominant mode over a drone.
Song DesertSong() {
  Song s;
  s.bpm = 100;
  s.beats = 24 * 4;
  const std::vector<Chord> prog = {{52, {0, 4, 7}}, {52, {0, 4, 7}}, {53, {0, 4, 7}}, {52, {0, 4, 7}},
                                   {50, {0, 3, 7}}, {53, {0, 4, 7}}, {52, {0, 4, 7}}, {52, {0, 4, 7}}};
  Track drum{Instrument::HandDrum, 0.7f, -0.2f, 0.2f}, shaker{Instrument::Shaker, 0.3f, 0.4f, 0.1f};
  Pattern(drum, "x..o..x.x..o.o..", 0, 24);
  Pattern(shaker, "oxooxooxoxooxoox", 4, 24);
  Track drone{Instrument::Pad, 0.2f, 0, 0.4f};
  for (int bar = 0; bar < 24; bar += 2) {
    drone.notes.push_back({bar * 4.0f, 8, 40, 0.9f});
    drone.notes.push_back({bar * 4.0f, 8, 47, 0.7f});
  }
  Track bass{Instrument::Bass, 0.45f};
  BassLine(bass, prog, "r..r..f.r..r.o..", 4, 24, -1);
  Track oud{Instrument::Pluck, 0.45f, 0.2f, 0.35f};
  Rng rng(2002);
  const Motif a = MakeMotif(rng, 2, 0.8f), b = MakeMotif(rng, 2, 0.9f);
  for (int bar = 4; bar < 24; bar += 2) PlayMotif(oud, (bar / 4) % 2 ? b : a, Phrygian, 64, bar * 4.0f, bar >= 12 && bar < 16 ? 3 : 0);
  Track flute{Instrument::Lead, 0.15f, -0.3f, 0.6f};
  const Motif c = MakeMotif(rng, 4, 0.3f);
  PlayMotif(flute, c, Phrygian, 76, 12 * 4.0f);
  PlayMotif(flute, c, Phrygian, 76, 16 * 4.0f, 2);
  s.tracks = {drum, shaker, drone, bass, oud, flute};
  return s;
}

// Winter: slow and glassy, bells and strings.
Song WinterSong() {
  Song s;
  s.bpm = 80;
  s.beats = 20 * 4;
  s.reverbSize = 0.85f;
  const std::vector<Chord> prog = {{50, {0, 4, 7, 11}}, {47, {0, 3, 7, 10}}, {43, {0, 4, 7, 11}}, {45, {0, 4, 7}}};
  Track strings{Instrument::Strings, 0.2f, -0.2f, 0.6f}, bass{Instrument::Bass, 0.35f, 0, 0.2f};
  Chords(strings, prog, 0, 20, 0);
  BassLine(bass, prog, "r-------f-------", 0, 20, -1);
  Track glock{Instrument::Glock, 0.3f, 0.4f, 0.5f};
  Arpeggio(glock, prog, 4, 20, 2, 0.5f, {0, 2, 1, 3, 2, 1, 3, 4});
  Track bell{Instrument::Bell, 0.35f, -0.3f, 0.6f};
  Rng rng(3003);
  const Motif a = MakeMotif(rng, 4, 0.4f);
  PlayMotif(bell, a, Major, 74, 4 * 4.0f);
  PlayMotif(bell, a, Major, 74, 8 * 4.0f, 2);
  PlayMotif(bell, MakeMotif(rng, 4, 0.5f), Major, 74, 12 * 4.0f);
  Track hat{Instrument::Shaker, 0.15f, 0.5f, 0.3f};
  Pattern(hat, "..o...o...o...oo", 8, 20);
  s.tracks = {strings, bass, glock, bell, hat};
  return s;
}

// City: four-on-the-floor techno with an acid bass, 130 bpm.
Song CityTekno() {
  Song s;
  s.bpm = 130;
  s.beats = 32 * 4;
  s.reverbSize = 0.5f;
  const std::vector<Chord> prog = {{45, {0, 3, 7, 10}}, {45, {0, 3, 7, 10}}, {48, {0, 4, 7, 11}}, {43, {0, 4, 7, 10}}};
  Track kick{Instrument::Kick, 1.0f, 0, 0.02f}, clap{Instrument::Clap, 0.45f, 0, 0.25f};
  Track hat{Instrument::HiHat, 0.25f, 0.3f, 0.05f}, open{Instrument::OpenHat, 0.2f, -0.3f, 0.1f};
  Pattern(kick, "x...x...x...x...", 0, 28);
  Pattern(clap, "....x.......x...", 8, 28);
  Pattern(hat, "oxo.oxo.oxo.oxox", 4, 32);
  Pattern(open, "..x...x...x...x.", 12, 28);
  Track acid{Instrument::AcidBass, 0.5f, 0, 0.1f};
  BassLine(acid, prog, "r.ror.fr.orr.fo.", 4, 32, -1);
  Track stab{Instrument::Pad, 0.18f, 0.2f, 0.5f};
  for (int bar = 12; bar < 28; ++bar) {
    const Chord& c = prog[bar % prog.size()];
    for (float b : {0.5f, 2.5f, 3.25f})
      for (int iv : c.tones) stab.notes.push_back({bar * 4 + b, 0.35f, static_cast<float>(c.root + 12 + iv), 0.9f});
  }
  Track arp{Instrument::Pluck, 0.22f, -0.4f, 0.4f};
  Arpeggio(arp, prog, 16, 32, 2, 0.25f, {0, 2, 1, 3, 0, 2, 4, 3});
  s.tracks = {kick, clap, hat, open, acid, stab, arp};
  return s;
}

} // namespace

void WriteSongs(const std::string& dir) {
  const std::pair<const char*, Song (*)()> songs[] = {
      {"song1.ogg", TitleSong},         {"song2.ogg", LevelJingle}, {"song3.ogg", GameOverJingle},
      {"desert_song.ogg", DesertSong}, {"winter_song.ogg", WinterSong}, {"city_tekno.ogg", CityTekno},
  };
  // Each song is made on its own thread: they share nothing.
  std::vector<std::thread> threads;
  for (const auto& song : songs)
    threads.emplace_back([&dir, song] { WriteOgg(dir + "/sound/" + song.first, RenderSong(song.second())); });
  for (std::thread& t : threads) t.join();
}

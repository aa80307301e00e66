// A small sequencer: tracks of notes played by synthesized instruments into a
// stereo mix. A looping song wraps every note and reverb tail that runs past
// its end back onto its start, so the loop has no seam.
#pragma once
#include "assets/audio_io.h"
#include <vector>

enum class Instrument {
  Kick, Snare, Clap, HiHat, OpenHat, Shaker, HandDrum, Bass, AcidBass, Pad, Bell, Pluck, Lead, Glock, Brass, Strings,
};

struct Note {
  float beat;   // start, in beats from the song start
  float length; // in beats
  float pitch;  // MIDI note number (drums: ignored or a tuning)
  float velocity = 1.0f;
};

struct Track {
  Instrument instrument;
  float gain;
  float pan;    // -1 left .. 1 right
  float reverb; // send level
  std::vector<Note> notes;
  Track(Instrument in, float gain_ = 1.0f, float pan_ = 0.0f, float reverb_ = 0.2f)
      : instrument(in), gain(gain_), pan(pan_), reverb(reverb_) {}
};

struct Song {
  float bpm = 120;
  float beats = 128;  // length in beats
  bool loops = true;  // wrap tails onto the start
  float tailSeconds = 0; // extra time after the last beat (one-shots)
  float reverbSize = 0.6f;
  std::vector<Track> tracks;
};

Sound RenderSong(const Song& song);

// Writing finished sounds: 16-bit PCM WAV by hand, Ogg Vorbis through libvorbisenc.
#pragma once
#include <string>
#include <vector>

constexpr int SampleRate = 44100;

// A sound in floats, -1..1, channels interleaved.
struct Sound {
  int channels = 1;
  std::vector<float> samples;
  size_t Frames() const { return samples.size() / channels; }
};

bool WriteWav(const std::string& path, const Sound& s);
bool WriteOgg(const std::string& path, const Sound& s, float quality = 0.3f);

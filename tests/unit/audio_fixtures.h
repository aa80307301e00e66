// Small sound files made in memory for the audio tests: WAV bytes of any
// layout and a real Ogg Vorbis stream from libvorbisenc.
#pragma once
#include "tests/support/temp_folder.h"
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audio_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian, low byte first, so 16 becomes 10 00 00 00.
inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Same byte order on two bytes: a negative sample cast to uint16 keeps its bit pattern, so -200
// (0xFF38) is written as 38 FF.
inline void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

struct WavLayout {
  int channels = 1;
  int rate = 44100;
  int bits = 16;
  std::uint16_t formatTag = 1;
  int blockAlign = -1; // -1: the right one
};

// `payload` is the raw data chunk; `extra` chunks go between fmt and data.
inline Bytes WavFromPayload(const WavLayout& l, const Bytes& payload, const Bytes& extra = {}) {
  Bytes b;
  PutTag(b, "RIFF");
  // Placeholder for the RIFF size, which is known only after every chunk has been appended.
  Put32(b, 0); // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, l.formatTag);
  Put16(b, std::uint16_t(l.channels));
  Put32(b, std::uint32_t(l.rate));
  // Block align is bytes per frame, so 2 channels at 16 bits give 4, and the byte rate is rate
  // times align, 176400 at 44100 Hz.
  int align = l.blockAlign >= 0 ? l.blockAlign : l.channels * l.bits / 8;
  Put32(b, std::uint32_t(l.rate * align));
  Put16(b, std::uint16_t(align));
  Put16(b, std::uint16_t(l.bits));
  // Extra chunks are inserted as they are, so the caller writes their headers and any pad byte.
  b.insert(b.end(), extra.begin(), extra.end());
  PutTag(b, "data");
  Put32(b, std::uint32_t(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  // The RIFF size counts everything after the first 8 bytes: four mono 16-bit samples make 52
  // bytes and a size of 44.
  std::uint32_t riff = std::uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(riff >> (8 * i));
  return b;
}

// 16-bit WAV from interleaved samples.
inline Bytes Wav16(const std::vector<std::int16_t>& samples, int channels, int rate) {
  Bytes payload;
  for (std::int16_t s : samples) Put16(payload, std::uint16_t(s));
  WavLayout l;
  l.channels = channels;
  l.rate = rate;
  return WavFromPayload(l, payload);
}

// A mono sine of `frames` frames, encoded as Ogg Vorbis.
inline Bytes OggSine(int frames, int rate, int channels = 1) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  Bytes out;
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  // The three header packets are flushed into pages before any audio packet enters the stream.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) append(page);
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) buffer[c][i] = 0.5f * std::sin(2 * M_PI * 440.0 * i / rate);
  // A count of 0 after the frames marks the end of input, so the encoder emits its final blocks.
  vorbis_analysis_wrote(&vd, frames);
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet packet;
  // Pageout yields only full pages, and the flush after the loop writes the partly filled last
  // page.
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) append(page);
    }
  }
  while (ogg_stream_flush(&os, &page)) append(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

inline std::string TempFolder() { return ProcessTempFolder("cf_audio_test"); }

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
  std::string path = TempFolder() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  return path;
}

} // namespace audio_fixtures

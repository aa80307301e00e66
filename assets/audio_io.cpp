/*
 * Writes a Sound to disk in two formats. The WAV writer builds the whole file in a byte vector and
 * writes it in one go: a RIFF header whose fields are appended in exact order, then the clamped
 * 16-bit samples. The Ogg writer feeds the Vorbis encoder in 4096-frame chunks and writes pages as
 * they are produced. Both public functions wrap a static worker, so a failure is reported once
 * through ReportWriteFailure and returned as false.
 */
#include "assets/audio_io.h"
#include "assets/image_io.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vorbis/vorbisenc.h>

namespace {

// Appends the low `bytes` bytes of v, least significant first; e.g. v 0x0124 with bytes 2 gives
// 0x24, then 0x01.
void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The file is closed even after a short write; success needs both a full write and a clean fclose,
// because buffered data may only fail when it is flushed on close.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  MakeParentDirs(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// With flush false only full pages leave the stream; with flush true pending packets are forced
// out. The headers need a flush so audio starts on a fresh page, and the last call needs one to
// empty the stream.
bool WritePages(std::FILE* f, ogg_stream_state& os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    if (std::fwrite(page.header, 1, page.header_len, f) != static_cast<size_t>(page.header_len)) return false;
    if (std::fwrite(page.body, 1, page.body_len, f) != static_cast<size_t>(page.body_len)) return false;
  }
  return true;
}

} // namespace

static bool WriteWavFile(const std::string& path, const Sound& s) {
  // Two bytes per 16-bit sample; e.g. one second of stereo is 88200 samples, 176400 data bytes,
  // and a RIFF size of 36 + 176400, where 36 covers "WAVE", the fmt chunk and the data chunk
  // header.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.samples.size() * 2);
  std::vector<unsigned char> out;
  PutTag(out, "RIFF");
  PutLe(out, 36 + dataBytes, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2); // PCM
  PutLe(out, s.channels, 2);
  PutLe(out, SampleRate, 4);
  // Byte rate, then block align: for stereo, 44100 * 2 * 2 = 176400 bytes per second and 4 bytes
  // per frame.
  PutLe(out, SampleRate * s.channels * 2, 4);
  PutLe(out, s.channels * 2, 2);
  PutLe(out, 16, 2);
  PutTag(out, "data");
  PutLe(out, dataBytes, 4);
  for (float v : s.samples) {
    // Clamping before scaling keeps q within -32767..32767, so the int16 cast never wraps; the
    // mask keeps the two's-complement bytes, e.g. -1.0 is written as 0x8001.
    const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    PutLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(q)) & 0xFFFFu, 2);
  }
  return WriteBytes(path, out);
}

static bool WriteOggFile(const std::string& path, const Sound& s, float quality) {
  MakeParentDirs(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, s.channels, SampleRate, quality) != 0) {
    vorbis_info_clear(&vi);
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x43464C54); // fixed serial: the same bytes every run
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  bool ok = WritePages(f, os, true);

  const size_t frames = s.Frames();
  const size_t chunk = 4096;
  // Each pass feeds up to 4096 frames. Once pos reaches frames, n is 0, and that pass tells the
  // encoder the input has ended, drains the last blocks and then breaks. A failed page write
  // clears ok, which ends the loop at the next check.
  for (size_t pos = 0; ok;) {
    const size_t n = std::min(chunk, frames - pos);
    pos += n;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      // Vorbis takes one buffer per channel, so the interleaved samples are split; pos - n + i is
      // the absolute frame being copied.
      for (size_t i = 0; i < n; ++i)
        for (int ch = 0; ch < s.channels; ++ch) buf[ch][i] = s.samples[(pos - n + i) * s.channels + ch];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
    }
    // Each ready block is analysed and handed to the bitrate manager, and each packet it releases
    // is queued and its full pages written at once.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        ok = ok && WritePages(f, os, false);
      }
    }
    if (n == 0) break;
  }
  // The final flush writes the partial page left after the end of input.
  ok = ok && WritePages(f, os, true);
  // Encoder state is torn down whatever ok is; the file is closed last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(f) == 0 && ok;
}

bool WriteWav(const std::string& path, const Sound& s) {
  const bool ok = WriteWavFile(path, s);
  if (!ok) ReportWriteFailure(path);
  return ok;
}

bool WriteOgg(const std::string& path, const Sound& s, float quality) {
  const bool ok = WriteOggFile(path, s, quality);
  if (!ok) ReportWriteFailure(path);
  return ok;
}

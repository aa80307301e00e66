// WAV and Ogg Vorbis decoding into PcmSound.
#include "platform/audio_decode.h"
#include "platform/regular_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace {

//------------------------------------------------------------------------------
// WAV

std::uint32_t ReadLe32(const std::uint8_t* p) {
  // Builds the value byte by byte, so the host's byte order and alignment do not matter; for
  // example, the bytes 44 AC 00 00 give 44100.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The fields of a fmt chunk that ParseWavFormat accepted; DecodeWav uses them to size and convert
// the data chunk.
struct WavFormat {
  int channels = 0;
  int rate = 0;
  int bits = 0;
};

constexpr std::uint16_t kWavPcm = 1;
constexpr std::uint16_t kWavExtensible = 0xFFFE;

// Reads a fmt chunk body of `size` bytes. It accepts only integer PCM with 1 or 2 channels, 8 or
// 16 bits, a rate from 1000 to 384000 Hz, and a block alignment equal to one frame's bytes (4 for
// 16-bit stereo). Anything else gives false, and DecodeWav then rejects the whole file.
bool ParseWavFormat(const std::uint8_t* p, std::uint32_t size, WavFormat& format) {
  if (size < 16) return false;
  std::uint16_t tag = ReadLe16(p);
  // The extensible header names its real format in the first two bytes of
  // the sub-format GUID.
  if (tag == kWavExtensible && size >= 40) tag = ReadLe16(p + 24);
  if (tag != kWavPcm) return false;
  format.channels = ReadLe16(p + 2);
  format.rate = int(ReadLe32(p + 4));
  format.bits = ReadLe16(p + 14);
  int blockAlign = ReadLe16(p + 12);
  if (format.channels < 1 || format.channels > 2) return false;
  if (format.bits != 8 && format.bits != 16) return false;
  if (format.rate < 1000 || format.rate > 384000) return false;
  return blockAlign == format.channels * format.bits / 8;
}

// 8-bit WAV samples are unsigned, with 128 as silence, so they are shifted and scaled by 256: 0
// becomes -32768 and 255 becomes 32512. 16-bit samples are already signed and are copied as they
// are.
void ConvertWavSamples(const std::uint8_t* p, std::int64_t count, int bits, std::int16_t* out) {
  if (bits == 8) {
    for (std::int64_t i = 0; i < count; ++i) out[i] = std::int16_t((int(p[i]) - 128) * 256);
  } else {
    for (std::int64_t i = 0; i < count; ++i) out[i] = std::int16_t(ReadLe16(p + 2 * i));
  }
}

//------------------------------------------------------------------------------
// Ogg Vorbis, read from memory through vorbisfile's callbacks

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// Works like fread: it returns only whole items and never reads past the end, so at the end it
// returns 0, which vorbisfile takes as end of file. The zero-size guard keeps the division from
// dividing by zero.
size_t MemoryRead(void* dest, size_t size, size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  size_t items = std::min(count, (reader->size - reader->position) / size);
  std::memcpy(dest, reader->data + reader->position, items * size);
  reader->position += items * size;
  return items;
}

// Works like fseek. A target outside 0..size gives -1 and leaves the position where it was.
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0
                     : whence == SEEK_CUR ? ogg_int64_t(reader->position)
                                          : ogg_int64_t(reader->size);
  ogg_int64_t target = base + offset;
  if (target < 0 || target > ogg_int64_t(reader->size)) return -1;
  reader->position = std::size_t(target);
  return 0;
}

long MemoryTell(void* source) { return long(static_cast<MemoryReader*>(source)->position); }

// Opens the stream and checks that it is one we can play.
bool OpenVorbis(MemoryReader& reader, OggVorbis_File& file, int& channels, int& rate) {
  // There is no close callback because the bytes belong to the caller. Because a seek callback is
  // given, vorbisfile can seek in the stream, and ov_pcm_total depends on that.
  ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) return false;
  // If the open succeeded but the layout is rejected, the file is cleared here, so callers never
  // have to clear a file that OpenVorbis refused.
  vorbis_info* info = ov_info(&file, -1);
  if (info && info->channels >= 1 && info->channels <= 2 && info->rate >= 1000 && info->rate <= 384000) {
    channels = info->channels;
    rate = int(info->rate);
    return true;
  }
  ov_clear(&file);
  return false;
}

bool ReadVorbisSamples(OggVorbis_File& file, int channels, PcmSound& out) {
  char buffer[8192];
  int section = 0;
  for (;;) {
    // The arguments ask for little-endian, 16-bit, signed samples; `got` is a count of bytes.
    long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) return true;
    if (got == OV_HOLE) continue; // a gap in the stream: skip it, keep the rest
    if (got < 0) return false;
    vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels != channels) return false; // chained stream changed shape
    // `count` is in samples, not frames, so the limit is frames times channels: for stereo that is
    // 57,600,000 samples.
    std::size_t count = std::size_t(got) / 2;
    if (std::int64_t(out.samples.size() + count) > kMaxSoundFrames * channels) return false;
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
    out.samples.insert(out.samples.end(), samples, samples + count);
  }
}

// Bigger than any sound we accept even as 16-bit stereo WAV.
constexpr long long kMaxSoundFileBytes = kMaxSoundFrames * 4 + (1 << 20);

// A Vorbis packet of one byte and its one lacing byte can stand for at most
// 4096 frames (half of each of two 8192-sample blocks), so no stream decodes
// to more than this for each byte after its headers: a length claimed beyond
// it is a lie that would only make the player reserve memory for nothing.
constexpr std::int64_t kMaxVorbisFramesPerByte = 4096;

} // namespace

// Walks the RIFF chunks that follow the 12-byte header and skips unknown ones. A fmt chunk must
// come before the data chunk, and the first data chunk ends the walk.
bool DecodeWav(const std::uint8_t* data, std::size_t size, PcmSound& out) {
  out = PcmSound{};
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return false;
  WavFormat format;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = data + at;
    std::uint32_t chunkSize = ReadLe32(chunk + 4);
    // The size is compared with the bytes that remain, rather than added to `at`, so a huge size
    // cannot wrap around.
    if (chunkSize > size - at - 8) return false; // truncated
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ParseWavFormat(chunk + 8, chunkSize, format)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      int frameBytes = format.channels * format.bits / 8;
      // A partial frame at the end is dropped; for example, 10 bytes of 16-bit stereo give 2
      // frames.
      std::int64_t frames = chunkSize / frameBytes;
      if (frames <= 0 || frames > kMaxSoundFrames) return false;
      out.samples.resize(std::size_t(frames * format.channels));
      ConvertWavSamples(chunk + 8, frames * format.channels, format.bits, out.samples.data());
      out.channels = format.channels;
      out.rate = format.rate;
      out.frames = frames;
      return true;
    }
    // An odd-sized chunk is followed by a pad byte: a chunk of 7 bytes moves `at` on by 8 + 7 + 1
    // = 16.
    at += 8 + std::size_t(chunkSize) + (chunkSize & 1); // chunks are padded to even sizes
  }
  return false;
}

// Decodes the whole stream into memory, and `frames` is derived from the sample count. On any
// failure `out` is reset, so callers never see a partial sound.
bool DecodeOggVorbis(const std::uint8_t* data, std::size_t size, PcmSound& out) {
  out = PcmSound{};
  if (!data || size == 0) return false;
  MemoryReader reader{data, size, 0};
  OggVorbis_File file;
  if (!OpenVorbis(reader, file, out.channels, out.rate)) return false;
  bool ok = ReadVorbisSamples(file, out.channels, out);
  ov_clear(&file);
  out.frames = ok ? std::int64_t(out.samples.size()) / out.channels : 0;
  if (!ok || out.frames == 0) {
    out = PcmSound{};
    return false;
  }
  // Gives back the spare room left by the repeated inserts.
  out.samples.shrink_to_fit();
  return true;
}

// Reads the layout and the claimed length without decoding any audio.
bool ProbeOggVorbis(const std::uint8_t* data, std::size_t size, PcmSound& layout) {
  layout = PcmSound{};
  if (!data || size == 0) return false;
  MemoryReader reader{data, size, 0};
  OggVorbis_File file;
  if (!OpenVorbis(reader, file, layout.channels, layout.rate)) return false;
  const ogg_int64_t frames = ov_pcm_total(&file, -1);
  // Counts the bytes after the first link's headers. The claimed length is checked against them:
  // 1000 bytes of audio allow at most 4,096,000 frames.
  const std::int64_t audioBytes = std::int64_t(size) - (file.dataoffsets ? file.dataoffsets[0] : 0);
  ov_clear(&file);
  if (frames <= 0 || frames > kMaxSoundFrames || frames > audioBytes * kMaxVorbisFramesPerByte) {
    layout = PcmSound{};
    return false;
  }
  layout.frames = frames;
  return true;
}

// Keeps vorbisfile's types out of the header. The reader's position is where the decoder stands in
// the bytes.
struct OggVorbisStream::State {
  MemoryReader reader;
  OggVorbis_File file;
  bool open = false;
};

// Opens at once. A stream that cannot be opened, or whose channel count differs from `channels`,
// starts out finished.
OggVorbisStream::OggVorbisStream(const std::uint8_t* data, std::size_t size, std::int64_t capacity,
                                 int channels)
    : state_(new State{{data, size, 0}, {}, false}), capacity_(capacity), channels_(channels) {
  Open();
}

OggVorbisStream::~OggVorbisStream() { Close(); }

// Puts the reader back at the first byte and `done_` back to zero. A different channel count ends
// the stream at once, because Read writes `channels_` samples per frame.
void OggVorbisStream::Open() {
  int streamChannels = 0, rate = 0;
  state_->reader.position = 0;
  state_->open = state_->reader.data && OpenVorbis(state_->reader, state_->file, streamChannels, rate);
  done_ = 0;
  finished_ = !state_->open || streamChannels != channels_;
  if (finished_) Close();
}

// The decoder's tables go as soon as the stream ends; a loop opens it again.
void OggVorbisStream::Close() {
  if (state_->open) ov_clear(&state_->file);
  state_->open = false;
}

// Returns whether the reopened stream can be read.
bool OggVorbisStream::Rewind() {
  Close();
  Open();
  return !finished_;
}

// Returns after at most one successful ov_read, so it may give fewer frames than asked for, and
// callers keep calling. It never goes past `capacity_`: with a capacity of 100000 and `done_` at
// 99000, a request for 5000 frames decodes at most 1000.
std::int64_t OggVorbisStream::Read(std::int16_t* out, std::int64_t frames) {
  int section = 0;
  const int channels = channels_;
  while (!finished_ && frames > 0) {
    const std::int64_t room = std::min(capacity_ - done_, frames);
    if (room <= 0) break;
    // For example, 2048 stereo frames make 8192 bytes.
    const int bytes = int(std::min<std::int64_t>(room, 2048) * channels * 2);
    long got = ov_read(&state_->file, reinterpret_cast<char*>(out), bytes, 0, 2, 1, &section);
    if (got == OV_HOLE) continue; // a gap in the stream: skip it, keep the rest
    // End of stream (0) and errors (negative values) leave `info` null, which ends the stream
    // below.
    vorbis_info* info = got > 0 ? ov_info(&state_->file, -1) : nullptr;
    if (!info || info->channels != channels) break; // the end, damage, or a chained stream changed shape
    // Bytes divided by 2 bytes per sample and by the channel count give frames.
    done_ += got / (2 * channels);
    return got / (2 * channels);
  }
  // However the stream ended, the decoder's tables are freed now; Rewind opens it again.
  finished_ = true;
  Close();
  return 0;
}

bool IsOggFile(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

// Limits the read to kMaxSoundFileBytes: the longest sound as 16-bit stereo, plus 1 MiB for
// headers and other chunks.
bool ReadSoundFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, struct stat* info,
                        FileProblem* problem) {
  return ReadRegularFile(path, kMaxSoundFileBytes, bytes, info, problem);
}

// Bytes that begin neither with "RIFF" nor with "OggS" give false, with `out` left empty.
bool DecodeSoundFile(const std::string& path, PcmSound& out) {
  out = PcmSound{};
  std::vector<std::uint8_t> bytes;
  if (!ReadSoundFileBytes(path, bytes)) return false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
    return DecodeWav(bytes.data(), bytes.size(), out);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    return DecodeOggVorbis(bytes.data(), bytes.size(), out);
  return false;
}

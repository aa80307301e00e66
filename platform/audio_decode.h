// Sound file decoding: WAV (PCM 8 or 16 bit, mono or stereo) and Ogg Vorbis,
// both into 16-bit interleaved samples at the file's own rate.
//
// A missing, truncated or corrupt file gives false and leaves `out` empty;
// nothing here throws or aborts on bad input.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FileProblem;

struct PcmSound {
  std::vector<std::int16_t> samples; // interleaved, `channels` per frame
  int channels = 0;                  // 1 or 2
  int rate = 0;                      // frames per second
  std::int64_t frames = 0;
};

// Longest sound accepted: a file that claims more is treated as corrupt
// rather than allowed to exhaust memory (ten minutes at 48 kHz).
constexpr std::int64_t kMaxSoundFrames = 48000LL * 60 * 10;

bool DecodeWav(const std::uint8_t* data, std::size_t size, PcmSound& out);
bool DecodeOggVorbis(const std::uint8_t* data, std::size_t size, PcmSound& out);
// Reads the file and picks the decoder by its leading bytes ("RIFF", "OggS").
bool DecodeSoundFile(const std::string& path, PcmSound& out);

// Songs stay compressed until they are played; these decode them in pieces.
bool IsOggFile(const std::vector<std::uint8_t>& bytes);
// Only a regular file, opened without blocking, of no more bytes than the
// longest sound needs; `info` gets the opened file's status, `problem` why
// nothing was read.
bool ReadSoundFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                        struct stat* info = nullptr, FileProblem* problem = nullptr);
// Checks the stream's headers and reads its layout and length.
bool ProbeOggVorbis(const std::uint8_t* data, std::size_t size, PcmSound& layout); // samples stay empty
// A song decoded in pieces, so that only as much of it is held as is about to
// be played. The bytes must outlive the stream.
class OggVorbisStream {
public:
  // Frames past `capacity` (the probed length) are not played.
  OggVorbisStream(const std::uint8_t* data, std::size_t size, std::int64_t capacity, int channels);
  ~OggVorbisStream();
  OggVorbisStream(const OggVorbisStream&) = delete;
  OggVorbisStream& operator=(const OggVorbisStream&) = delete;

  // Decodes up to `frames` frames into `out`. Returns the frames written; 0
  // once the stream has ended, which is also where damage or a change of
  // layout part of the way ends it.
  std::int64_t Read(std::int16_t* out, std::int64_t frames);
  // Starts again from the first frame, exactly as a fresh stream would.
  bool Rewind();
  std::int64_t Done() const { return done_; }
  bool Finished() const { return finished_; }

private:
  void Open();
  void Close();

  struct State;
  std::unique_ptr<State> state_;
  std::int64_t capacity_;
  int channels_;
  std::int64_t done_ = 0;
  bool finished_ = false;
};

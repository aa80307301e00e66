// Measures how loud a piece of sound is, for the end-to-end test of the real
// programs: it compares what SDL's disk driver recorded on the title screen
// with the title song itself.
#include "tools/command_line.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

namespace {

const char* const Usage = R"(usage: audio_level ogg FILE [SECONDS]
       audio_level raw FILE FROM TO

Measures how loud a piece of sound is:
  ogg  the decoded Ogg Vorbis FILE (only its first SECONDS, if given and
       not 0)
  raw  16-bit native-endian samples in bytes FROM (inclusive) to TO
       (exclusive) of FILE, e.g. what SDL's disk audio driver recorded

Prints one line: "rms R peak P nonzero N samples S", R and P as fractions of
full scale, N the fraction of samples that are not zero, S how many.

exit status:
  0  measured
  1  the raw FILE ends before TO
  2  bad arguments, or FILE cannot be read or decoded
)";

// Accumulates statistics over 16-bit samples, each channel value counting as one sample. Add may
// be called many times; Print reports the totals.
struct Level {
  double sumSquares = 0;
  int peak = 0;
  long long nonzero = 0;
  long long samples = 0;

  void Add(const std::int16_t* s, long long n) {
    for (long long i = 0; i < n; ++i) {
      const int v = s[i];
      sumSquares += double(v) * v;
      // abs is taken on an int, so -32768 gives 32768 and a full-scale negative sample prints a
      // peak of 1.000000.
      peak = std::max(peak, std::abs(v));
      nonzero += v != 0;
    }
    samples += n;
  }

  void Print() const {
    // With no samples, dividing by 1 prints zeros instead of dividing by zero.
    const double n = samples > 0 ? double(samples) : 1.0;
    std::printf("rms %.6f peak %.6f nonzero %.6f samples %lld\n", std::sqrt(sumSquares / n) / 32768.0,
                peak / 32768.0, nonzero / n, samples);
  }
};

int MeasureOgg(const CommandLine& line, const std::string& path, double seconds) {
  // ov_fopen says only that it failed: the system's reason comes from a
  // plain open first.
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) return line.UsageError("cannot open " + PathError(path, errno));
  std::fclose(probe);
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0)
    return line.UsageError("cannot decode " + path + ": not an Ogg Vorbis file");
  const vorbis_info* info = ov_info(&file, -1);
  // The limit counts every channel value. For example, 2 seconds at 44100 Hz in stereo gives
  // 2*44100*2 = 176400 samples. A limit of -1 means the whole file.
  const long long limit =
      seconds > 0 ? static_cast<long long>(seconds * info->rate) * info->channels : -1;
  Level level;
  std::vector<char> buffer(16384);
  int section = 0;
  for (;;) {
    // Asks for little-endian (0), 16-bit (2), signed (1) samples. ov_read returns a byte count: 0
    // at the end of the stream, or negative on an error, and either one ends the loop.
    const long got = ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &section);
    if (got <= 0) break;
    long long n = got / 2;
    // Cuts the last chunk so exactly limit samples are counted. The loop then stops, and the rest
    // of the file is never decoded.
    if (limit >= 0 && level.samples + n > limit) n = limit - level.samples;
    level.Add(reinterpret_cast<const std::int16_t*>(buffer.data()), n);
    if (limit >= 0 && level.samples >= limit) break;
  }
  ov_clear(&file);
  level.Print();
  return 0;
}

int MeasureRaw(const CommandLine& line, const std::string& path, long long from, long long to) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return line.UsageError("cannot open " + PathError(path, errno ? errno : EIO));
  // Rounds FROM down to an even byte so reads stay on sample boundaries, e.g. 1001 becomes 1000.
  from &= ~1LL;
  in.seekg(from);
  // Computed from the rounded FROM. For example, FROM 1001 and TO 2000 give (2000-1000)/2 = 500
  // samples.
  const long long wanted = to > from ? (to - from) / 2 : 0;
  std::vector<std::int16_t> samples(8192);
  Level level;
  while (level.samples < wanted && in) {
    // Reads at most one buffer of 8192 samples at a time, and never past the wanted count.
    const long long n = std::min<long long>(wanted - level.samples, static_cast<long long>(samples.size()));
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(n * 2));
    // A short read counts only whole samples, so a trailing odd byte is dropped.
    const long long got = in.gcount() / 2;
    if (got <= 0) break;
    level.Add(samples.data(), got);
  }
  level.Print();
  // A file that ends early still prints what it had, then exits with status 1.
  if (level.samples < wanted)
    return line.Error(path + " ends before byte " + std::to_string(to), ExitFailed);
  return ExitDone;
}

} // namespace

int main(int argc, char** argv) {
  CommandLine line("audio_level", Usage);
  int status = 0;
  if (!line.Parse(argc, argv, &status)) return status;
  const std::vector<std::string>& a = line.Positional();
  // "ogg" takes FILE and an optional SECONDS from 0 to 1e6, where 0 means the whole file.
  if (a.size() >= 2 && a.size() <= 3 && a[0] == "ogg") {
    double seconds = 0;
    if (a.size() == 3) {
      const std::string wrong = ReadNumber(a[2], 0, 1e6, &seconds);
      if (!wrong.empty()) return line.UsageError("SECONDS " + a[2] + ": " + wrong);
    }
    return MeasureOgg(line, a[1], seconds);
  }
  if (a.size() == 4 && a[0] == "raw") {
    // FROM and TO are limited to half of long long's range.
    const long long most = std::numeric_limits<long long>::max() / 2;
    long long from = 0, to = 0;
    std::string wrong = ReadInteger(a[2], 0LL, most, &from);
    if (!wrong.empty()) return line.UsageError("FROM " + a[2] + ": " + wrong);
    wrong = ReadInteger(a[3], 0LL, most, &to);
    if (!wrong.empty()) return line.UsageError("TO " + a[3] + ": " + wrong);
    if (to < from) return line.UsageError("TO " + a[3] + " comes before FROM " + a[2]);
    return MeasureRaw(line, a[1], from, to);
  }
  // The calls that did not match are sorted into three messages: nothing given, an unknown
  // measure, or a wrong argument count.
  if (a.empty()) return line.UsageError("expected ogg or raw");
  if (a[0] != "ogg" && a[0] != "raw") return line.UsageError("unknown measure " + a[0] + " (ogg or raw)");
  return line.UsageError("wrong number of arguments for " + a[0]);
}

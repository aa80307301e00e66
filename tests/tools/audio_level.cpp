// Measures how loud a piece of sound is, for the end-to-end test of the real
// programs: it compares what SDL's disk driver recorded on the title screen
// with the title song itself.
//
//   audio_level ogg <file.ogg> [seconds]     the decoded song (first seconds only, if given)
//   audio_level raw <file> <from> <to>       16-bit native-endian samples, byte range [from, to)
//
// Prints one line: "rms R peak P nonzero N samples S", R and P as fractions of
// full scale, N the fraction of samples that are not zero.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

struct Level {
  double sumSquares = 0;
  int peak = 0;
  long long nonzero = 0;
  long long samples = 0;

  void Add(const std::int16_t* s, long long n) {
    for (long long i = 0; i < n; ++i) {
      const int v = s[i];
      sumSquares += double(v) * v;
      peak = std::max(peak, std::abs(v));
      nonzero += v != 0;
    }
    samples += n;
  }

  void Print() const {
    const double n = samples > 0 ? double(samples) : 1.0;
    std::printf("rms %.6f peak %.6f nonzero %.6f samples %lld\n", std::sqrt(sumSquares / n) / 32768.0,
                peak / 32768.0, nonzero / n, samples);
  }
};

int MeasureOgg(const char* path, double seconds) {
  OggVorbis_File file;
  if (ov_fopen(path, &file) != 0) {
    std::fprintf(stderr, "audio_level: cannot decode %s\n", path);
    return 2;
  }
  const vorbis_info* info = ov_info(&file, -1);
  const long long limit =
      seconds > 0 ? static_cast<long long>(seconds * info->rate) * info->channels : -1;
  Level level;
  std::vector<char> buffer(16384);
  int section = 0;
  for (;;) {
    const long got = ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &section);
    if (got <= 0) break;
    long long n = got / 2;
    if (limit >= 0 && level.samples + n > limit) n = limit - level.samples;
    level.Add(reinterpret_cast<const std::int16_t*>(buffer.data()), n);
    if (limit >= 0 && level.samples >= limit) break;
  }
  ov_clear(&file);
  level.Print();
  return 0;
}

int MeasureRaw(const char* path, long long from, long long to) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "audio_level: cannot open %s\n", path);
    return 2;
  }
  from &= ~1LL;
  in.seekg(from);
  std::vector<std::int16_t> samples(std::size_t(to > from ? (to - from) / 2 : 0));
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
  Level level;
  level.Add(samples.data(), in.gcount() / 2);
  level.Print();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "ogg") == 0)
    return MeasureOgg(argv[2], argc >= 4 ? std::atof(argv[3]) : 0);
  if (argc == 5 && std::strcmp(argv[1], "raw") == 0)
    return MeasureRaw(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
  std::fprintf(stderr, "usage: audio_level ogg <file> [seconds] | raw <file> <from> <to>\n");
  return 2;
}

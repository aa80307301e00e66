// Asset generator figures: the CPU time one whole generation takes (every
// thread of the generator's process) and the size of what it writes, against
// the targets of 30 s and 40 MB; with CF_ASSETGEN_TIMES the time of each
// stage. Exits 1 only when the generator fails.
#include "tests/bench/target.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>

namespace fs = std::filesystem;

namespace {

double ChildCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

std::uintmax_t FolderBytes(const fs::path& dir) {
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

} // namespace

int main() {
  const fs::path out = fs::path(CF_BINARY_DIR) / "bench_assets_out";
  fs::remove_all(out);
  const std::string cmd = "CF_ASSETGEN_TIMES=1 '" + std::string(CF_BINARY_DIR) + "/assets/cf_assetgen' '" + out.string() + "'";
  const double before = ChildCpuSeconds();
  if (std::system(cmd.c_str()) != 0) {
    std::printf("assets: the generator failed\n");
    return 1;
  }
  const double seconds = ChildCpuSeconds() - before;
  const double megabytes = FolderBytes(out) / 1e6;
  std::printf("assets: whole generation %.1f s of CPU, every thread  %s\n", seconds,
              TargetVerdict("under 30 s", seconds < 30).c_str());
  std::printf("assets: output %.1f MB  %s\n", megabytes, TargetVerdict("under 40 MB", megabytes < 40).c_str());
  fs::remove_all(out);
  return 0;
}

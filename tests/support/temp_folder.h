// A folder of its own under /tmp for one test process, removed with what is
// in it when the process ends (each test case runs as a process of its own,
// so folders left behind would pile up run after run).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

inline const std::string& ProcessTempFolder(const char* prefix) {
  // A plain array, so the removal at exit never meets a destroyed string.
  static char path[256];
  static const std::string folder = [prefix] {
    std::snprintf(path, sizeof path, "/tmp/%s_XXXXXX", prefix);
    if (!mkdtemp(path)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    });
    return std::string(path);
  }();
  return folder;
}

// Fixture files in such a folder. Each gives the new entry's path and aborts
// when it cannot be made, since every check after it would mislead.
inline std::string WriteFixtureFile(const std::string& folder, const std::string& name,
                                    const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) std::abort();
  return path;
}

inline std::string MakeFixtureFolder(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  if (mkdir(path.c_str(), 0700) != 0) std::abort();
  return path;
}

// A file of `size` bytes that takes no disk: a loader must judge it by its size.
inline std::string WriteSparseFixture(const std::string& folder, const std::string& name,
                                      const std::vector<std::uint8_t>& head, long long size) {
  const std::string path = WriteFixtureFile(folder, name, head);
  if (truncate(path.c_str(), size) != 0) std::abort();
  return path;
}

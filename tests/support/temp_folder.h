// A folder of its own under /tmp for one test process, removed with what is
// in it when the process ends (each test case runs as a process of its own,
// so folders left behind would pile up run after run).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

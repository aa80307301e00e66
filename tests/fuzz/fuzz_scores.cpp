// libFuzzer target for the "scores.txt" reader: any bytes must read without a
// crash, and the table written back from them must read back the same.
#include "game/high_scores.h"
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string TempPath(const char* name) { return ProcessTempFolder("cf_fuzz_scores") + "/" + name; }

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

bool SameRows(const HighScoreTable& a, const HighScoreTable& b) {
  for (int i = 0; i < ScoreRows; ++i)
    if (a.highScore[i] != b.highScore[i] || a.highName[i] != b.highName[i]) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = TempPath("scores.txt");
  WriteBytes(input, data, size);
  HighScoreTable table;
  if (!ReadScoresFrom(table, input)) std::abort();

  const std::string bytes = ScoreFileBytes(table);
  const std::string output = TempPath("again.txt");
  WriteBytes(output, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  HighScoreTable again;
  if (!ReadScoresFrom(again, output) || !SameRows(table, again)) std::abort();
  return 0;
}

#include "assets/scores.h"
#include "assets/image_io.h"
#include <cstdio>
#include <filesystem>

namespace {

struct Entry {
  int score;
  const char* name;
};

// Fifteen rows, best first: beatable scores with room for a first good game.
const Entry FirstScores[15] = {
    {30000, "ACE"},   {26000, "SKIPPER"}, {22500, "NAVIGAT"}, {19000, "HAULER"}, {16000, "CAPTAIN"},
    {13500, "PILOT"}, {11000, "TRUCKER"}, {9000, "COURIER"},  {7200, "ROOKIE"},  {5600, "DRIFTER"},
    {4200, "CADET"},  {3000, "LOADER"},   {2000, "PORTER"},   {1000, "NEWBIE"},  {500, "BOXES"},
};

} // namespace

bool InstallFirstScores(const std::string& gameDir) {
  const std::string path = gameDir + "/scores.txt";
  if (std::filesystem::exists(path)) return false; // a player's table is never replaced
  std::filesystem::create_directories(gameDir);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr;
  if (f) {
    for (const Entry& e : FirstScores) ok = std::fprintf(f, "%d\r\n%s\r\n", e.score, e.name) > 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok) ReportWriteFailure(path);
  return ok;
}

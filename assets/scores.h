// The first high-score table, written only when the game folder has none.
#pragma once
#include <string>

// Returns true when it wrote the file, false when one was already there (or on error).
bool InstallFirstScores(const std::string& gameDir);

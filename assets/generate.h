// Everything the generator writes, in stages.
#pragma once
#include <string>
#include <vector>

// Stage names: ship, sprites, screens, portraits, desert, winter, city,
// effects, songs, scores.
const std::vector<std::string>& StageNames();
// Runs the named stages (all when `only` is empty); false on an unknown name
// or a file that could not be written.
bool Generate(const std::string& gameDir, const std::string& only);

// The game's six pieces of music, composed here from chord progressions,
// drum patterns and seeded melodies, and rendered by the sequencer.
#pragma once
#include <string>

void WriteSongs(const std::string& gameDir);

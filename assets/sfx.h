// The sound effects of "sound/": engine loops, ambience loops and one-shots.
#pragma once
#include "assets/audio_io.h"
#include <string>

void WriteSoundEffects(const std::string& gameDir);

// Joins the end of a sound to its start: the last `overlap` frames beyond
// `frames` are blended into the head, so it repeats without a step.
Sound LoopSeamless(const std::vector<float>& mono, size_t frames, size_t overlap);

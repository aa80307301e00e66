// The home base and the four cargo platforms: their pulsing lights, the
// landing pads, repairs, the pick-up and the Delivery with its reward and the
// next Job. Pads are tested only while the gear is down.
#pragma once
#include "game/state.h"

// PlayFrame steps, in frame order.
void LightPulseStep(Game& game);
void HomeBaseStep(Game& game);
void CargoPlatformStep(Game& game, int platform); // platforms 0..3 in turn

// Pieces, for tests.
bool ContactCheck(const Game& game, TImage pad, int x, int y);
void Land(Game& game);
void Delivery(Game& game, int platform);
// Draws pick-up and destination pairs until the pick-up differs from the
// destination and from `platform`.
void NextJob(Game& game, int platform);
// Starts `clip` on `channel` only while the channel is idle and sound is on.
void PlayUnderSoundRule(const Game& game, TAudioClip clip, TAudioChannel channel);

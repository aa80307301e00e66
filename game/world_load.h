// Loading: the title assets of every ProgramLoop pass and WorldLoad, which
// prepares one world of three levels. Each load replaces the objects of the
// previous one; the replaced ones are released (a sound still playing on a
// released channel plays on to its end).
#pragma once
#include "game/state.h"

// Top of every ProgramLoop pass: the title picture, the title song and a new
// MusicChannel.
void LoadTitleAssets(Game& game);

// Every step of WorldLoad up to, not including, LevelStart.
void WorldLoad(Game& game);

// The pieces of WorldLoad that load files, in their order.
void LoadManifestPictures(Assets& assets);
void LoadManifestSounds(Assets& assets);
void AllocateChannels(Assets& assets);
void ApplyWorldDef(Game& game); // song, portraits, tiles, base and platforms

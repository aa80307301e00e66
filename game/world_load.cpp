/*
 * Loads the assets of the title screen and of one world, and runs the world's set-up steps in a
 * fixed order. Every image, clip and channel goes into its slot through the Replace helpers, which
 * store the new handle and then release the old one, so a second load frees the first one's
 * objects. WorldLoad shows a loading picture and draws the random start values. It then runs the
 * set-ups, loads the pictures and sounds, allocates channels, places flyers and fills the level
 * table. ApplyWorldDef comes last, bringing in the world's song, portraits, tiles and base and
 * platform positions.
 */
#include "game/world_load.h"

#include "game/effects.h"
#include "game/flyers.h"
#include "game/layers.h"
#include "game/tables.h"
#include "game/weather.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/images.h"
#include "platform/runtime.h"

#include <cstdio>

namespace {

// The slot is written before the old handle is released, so it never holds a released handle. The
// old != fresh test keeps a load that returns the same handle from releasing what was just stored.
void Replace(TImage& slot, TImage fresh) {
  TImage old = slot;
  slot = fresh;
  if (old != NullObject && old != fresh) ReleaseImage(old);
}

void ReplaceClip(TAudioClip& slot, TAudioClip fresh) {
  TAudioClip old = slot;
  slot = fresh;
  if (old != NullObject && old != fresh) ReleaseAudioClip(old);
}

// Releasing does not stop what the old channel plays.
void ReplaceChannel(TAudioChannel& slot, TAudioChannel fresh) {
  TAudioChannel old = slot;
  slot = fresh;
  if (old != NullObject && old != fresh) ReleaseAudioChannel(old);
}

void Load(TImage& slot, const String& path, int flags) { Replace(slot, ImageFromFile(path, flags)); }

void LoadClip(TAudioClip& slot, const String& path, int loop) {
  ReplaceClip(slot, AudioClipFromFile(path, loop));
}

// A result longer than 63 characters is cut short by snprintf. For example,
// ("gfx/misc/plat%d.png", 1) gives "gfx/misc/plat1.png".
String Numbered(const char* pattern, int n) {
  char path[64];
  std::snprintf(path, sizeof path, pattern, n);
  return path;
}

// The picture is loaded on every call and released right after the flip, so it holds no slot.
void ShowLoadingPicture() {
  TImage loading = ImageFromFile("gfx/misc/loading.jpg", ImageFlagDynamic);
  RenderImage(loading, 512, 384, 0);
  FlipBuffers(-1);
  ReleaseImage(loading);
}

void RandomStartValues(Game& game) {
  game.portraitIndex = TruncateToInt(RandomInRange(2));
  PlaceBonusItem(game);
  RandomInRange(4); // drawn and not used; later draws depend on it
}

// No separator is put between directory and name, so def.tileDirectory must end with its own.
// Files are numbered from 1: "peli", ".png" gives peli1.png, peli2.png and peli3.png.
void LoadTiles(std::array<TImage, 3>& tiles, const String& directory, const char* name,
               const char* extension, int flags) {
  for (int i = 0; i < 3; ++i)
    Load(tiles[i], directory + name + std::to_string(i + 1) + extension, flags);
}

} // namespace

void LoadTitleAssets(Game& game) {
  Assets& a = game.assets;
  Load(a.titlePicture, "gfx/misc/startup.png", ImageFlagDynamic);
  LoadClip(a.titleSong, "sound/song1.ogg", 1);
  ReplaceChannel(a.musicChannel, CreateAudioChannel());
}

void LoadManifestPictures(Assets& a) {
  for (int k = 0; k < ShipFrames; ++k)
    Load(a.shipPictures[k], Numbered("gfx/ship1/animfile%04d.png", k), ImageFlagMasked);
  Load(a.hud, "gfx/misc/hud.png", ImageFlagDynamic);
  Load(a.fog, "gfx/misc/fog.jpg", ImageFlagDynamic);
  Load(a.homeBase, "gfx/misc/wrench_small.png", ImageFlagDynamic);
  Load(a.flyerPictures[0], "gfx/misc/alienbug.png", ImageFlagDynamic);
  // Slot 0 takes the alien bug picture; slots from 1 take the file named by their index, such as
  // gfx/misc/1.png.
  for (int k = 1; k < FlyerSlots; ++k)
    Load(a.flyerPictures[k], Numbered("gfx/misc/%d.png", k), ImageFlagDynamic);
  // Every pad slot loads the same file, once for each slot.
  for (int k = 0; k < PadCount; ++k) Load(a.padPictures[k], "gfx/misc/alusta.png", ImageFlagDynamic);
  for (int k = 0; k < PlatformCount; ++k)
    Load(a.platformPictures[k], Numbered("gfx/misc/plat%d.png", k + 1), ImageFlagDynamic);
  Load(a.bonusPictures[0], "gfx/misc/bonus_health.png", ImageFlagDynamic);
  Load(a.bonusPictures[1], "gfx/misc/bonus_points.png", ImageFlagDynamic);
  Load(a.bonusPictures[2], "gfx/misc/bonus_smallship.png", ImageFlagDynamic);
  Load(a.bonusPictures[3], "gfx/misc/bonus_turbo.png", ImageFlagDynamic);
  Load(a.cargo, "gfx/misc/tavara.png", ImageFlagDynamic);
  Load(a.speechBubble, "gfx/misc/puhekupla.png", ImageFlagDynamic);
  Load(a.cloud, "gfx/misc/cloud.png", ImageFlagMasked);
  Load(a.flame, "gfx/misc/lieska.png", ImageFlagDynamic);
  Load(a.desertStorm, "gfx/misc/desertstorm.png", ImageFlagDynamic);
  Load(a.levelComplete, "gfx/misc/levelcomplete.png", ImageFlagDynamic);
  Load(a.worldComplete, "gfx/misc/worldcomplete.png", ImageFlagDynamic);
  Load(a.gameOver, "gfx/misc/gameover.png", ImageFlagDynamic);
  Load(a.endScreen, "gfx/misc/endscreen.jpg", ImageFlagDynamic);
  Load(a.flare, "gfx/misc/flare.png", ImageFlagsAuto);
}

void LoadManifestSounds(Assets& a) {
  LoadClip(a.motor, "sound/motor.wav", 1);
  LoadClip(a.motorIdle, "sound/motor_idle.wav", 1);
  LoadClip(a.crash, "sound/crash.wav", 0);
  LoadClip(a.gearIn, "sound/gearin.wav", 0);
  LoadClip(a.gearOut, "sound/gearout.wav", 0);
  LoadClip(a.landing, "sound/landing.wav", 0);
  LoadClip(a.explosion, "sound/explosion.wav", 0);
  LoadClip(a.radio, "sound/radio.wav", 0);
  LoadClip(a.bgNoise, "sound/bg_noise.wav", 1);
  LoadClip(a.rain, "sound/rain.wav", 1);
  LoadClip(a.wind, "sound/wind.wav", 1);
  LoadClip(a.score1, "sound/score1.wav", 0);
  LoadClip(a.score3, "sound/score3.wav", 0);
  LoadClip(a.bonus, "sound/bonus.wav", 0);
  LoadClip(a.levelJingle, "sound/song2.ogg", 0);
  LoadClip(a.gameOverJingle, "sound/song3.ogg", 0);
  LoadClip(a.worldSongs[0], "sound/winter_song.ogg", 1);
  LoadClip(a.worldSongs[1], "sound/desert_song.ogg", 1);
  LoadClip(a.worldSongs[2], "sound/city_tekno.ogg", 1);
}

void AllocateChannels(Assets& a) {
  // Each slot gets a fresh channel, and the channel it held before is released.
  TAudioChannel* order[] = {&a.jingleChannel, &a.radioChannel,   &a.motorChannel,
                            &a.motorIdleChannel, &a.crashChannel, &a.scoreChannel,
                            &a.ambienceChannel, &a.gearChannel,  &a.landingChannel,
                            &a.rainChannel,     &a.windChannel};
  for (TAudioChannel* channel : order) ReplaceChannel(*channel, CreateAudioChannel());
}

void ApplyWorldDef(Game& game) {
  const WorldDef& def = WorldDefOf(game.world);
  Assets& a = game.assets;
  // CueClip with NullObject makes a new channel holding the world song paused. It starts only when
  // that channel is resumed. def.worldSong indexes the three worldSongs.
  ReplaceChannel(a.musicChannel, CueClip(a.worldSongs[def.worldSong], NullObject));
  // Portraits are loaded masked, one for each of def.portraits' first four entries.
  for (int k = 0; k < 4; ++k) Load(a.portraits[k], def.portraits[k], ImageFlagMasked);
  LoadTiles(a.terrainTiles, def.tileDirectory, "peli", ".png", def.tileFlags);
  LoadTiles(a.backgroundTiles, def.tileDirectory, "tausta", ".jpg", ImageFlagDynamic);
  LoadTiles(a.foregroundTiles, def.tileDirectory, "etu", ".png", def.tileFlags);
  JobState& j = game.job;
  j.baseX = def.baseX;
  j.baseY = def.baseY;
  j.platformX = def.platformX;
  j.platformY = def.platformY;
  j.lightOffset = def.lightOffset;
}

// Random numbers are drawn only by the start values, the particle, cloud and
// weather set-ups and the flyer placement, in this order.
void WorldLoad(Game& game) {
  ShowLoadingPicture();
  game.soundEnabled = 1;
  RandomStartValues(game);
  GearBeamSetup(game);
  DamageSmokeSetup(game);
  // Only the gear flag of the current level is cleared.
  game.ship.gearDown[game.level] = 0;
  PlaceClouds(game);
  WeatherSetup(game);
  ShipExplosionSetup(game);
  FlareBurstSetup(game);
  LoadManifestPictures(game.assets);
  LoadManifestSounds(game.assets);
  AllocateChannels(game.assets);
  PlaceFlyers(game); // reads flyerBaseY before the table below rewrites it
  ClearDrawBuffer();
  StartTilePositions(game);
  FillLevelTable(game.levels, game.deliveriesPerLevel);
  ApplyWorldDef(game);
}

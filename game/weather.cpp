// Fog, rain, snow and storm over the world, and their looping sounds.
//
// Rain, snow and storm move one shared set of particles; slot 0 is seeded
// but never moved or drawn. offsetX, offsetY and swayPhase are never seeded:
// they carry over between levels, worlds and games, so a new kind of weather
// takes the particles over as the old one left them.
#include "game/weather.h"
#include "game/level_row.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace {

constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;

struct LevelWeather {
  bool fog, rain, snow, storm;
  float overlayAlpha;
  double drift; // wind x 500 at double precision from the 32-bit wind
};

LevelWeather CurrentWeather(const Game& game) {
  const LevelTable& t = game.levels;
  const int row = CurrentRow(game);
  return {t.fogOn[row] == 1, t.rainOn[row] == 1, t.snowOn[row] == 1, t.stormOn[row] == 1,
          t.overlayAlpha[row], static_cast<double>(t.wind[row]) * 500};
}

// The wind pushes every particle right by a fixed whole number of pixels
// (0.02 gives 9, 0.03 gives 14: the floats lie just below those values).
void Drift(WeatherState& w, int i, double drift) { w.x[i] = TruncateToInt(w.x[i] + drift); }

// Back above the screen with a fresh alpha; alphaSteps is 10 for rain and 15
// for snow and storm.
void Respawn(WeatherState& w, int i, int alphaSteps) {
  w.alpha[i] = static_cast<float>(RandomInRange(alphaSteps) / 20);
  w.y[i] = TruncateToInt(-300 + RandomInRange(300));
  w.offsetY[i] = 0;
}

// Past the right edge a particle comes back at the left edge, at its height.
void WrapRightEdge(WeatherState& w, int i) {
  if (w.x[i] + w.offsetX[i] > ScreenW) {
    w.x[i] = 0;
    w.offsetX[i] = 0;
  }
}

void Sway(WeatherState& w, int i, int maxStep) {
  w.swayPhase[i] = TruncateToInt(w.swayPhase[i] + RandomInRange(maxStep));
  w.offsetX[i] = TruncateToInt(SinDegrees(w.swayPhase[i]) * w.swayAmplitude[i]);
}

void DrawOverlay(TImage picture, float alpha) {
  SetDrawAlpha(alpha);
  RenderImage(picture, ScreenW / 2, ScreenH / 2, 0);
}

// A looping clip started once on its channel and then left running.
void KeepLooping(const Game& game, TAudioClip clip, TAudioChannel channel) {
  if (game.soundEnabled == 1 && IsPlaybackActive(channel) == 0) PlayClip(clip, channel);
}

void RainParticle(WeatherState& w, int i, double drift) {
  w.offsetY[i] += 19;
  w.offsetX[i] += 6;
  SetDrawAlpha(w.alpha[i]);
  Drift(w, i, drift);
  const int x = w.x[i] + w.offsetX[i];
  const int y = w.y[i] + w.offsetY[i];
  RenderLine(x, y, x + 20, y + 170, 1);
  if (w.y[i] + w.offsetY[i] > ScreenH) Respawn(w, i, 10);
  WrapRightEdge(w, i);
}

void Rain(Game& game, double drift) {
  KeepLooping(game, game.assets.rain, game.assets.rainChannel);
  SetDrawAlpha(0.1);
  SetDrawColor(20, 20, 100);
  RenderRect(0, 0, ScreenW, ScreenH);
  SetDrawColor(200, 200, 200);
  for (int i = 1; i < WeatherCount; ++i) RainParticle(game.weather, i, drift);
}

void SnowParticle(WeatherState& w, int i, double drift) {
  Sway(w, i, 5);
  w.offsetY[i] += 3;
  SetDrawAlpha(w.alpha[i]);
  Drift(w, i, drift);
  RenderEllipse(w.x[i] + w.offsetX[i], w.y[i] + w.offsetY[i], 5, 5);
  if (w.y[i] + w.offsetY[i] > ScreenH) Respawn(w, i, 15);
  WrapRightEdge(w, i);
}

void Snow(Game& game, double drift) {
  KeepLooping(game, game.assets.wind, game.assets.windChannel);
  SetDrawColor(250, 250, 255);
  for (int i = 1; i < WeatherCount; ++i) SnowParticle(game.weather, i, drift);
}

// Dust falls on below the bottom edge until a fresh r (drawn for every
// particle in every frame) lies below its depth there.
void DustParticle(WeatherState& w, int i, double drift) {
  Sway(w, i, 10);
  w.offsetY[i] += 2;
  Drift(w, i, drift);
  RenderPoint(w.x[i] + w.offsetX[i], w.y[i] + w.offsetY[i]);
  const double r = RandomInRange(200);
  if (static_cast<double>(w.y[i] + w.offsetY[i]) > ScreenH + r) Respawn(w, i, 15);
  WrapRightEdge(w, i);
}

void StormDust(Game& game, double drift) {
  KeepLooping(game, game.assets.wind, game.assets.windChannel);
  SetDrawColor(255, 255, 100);
  SetDrawAlpha(1);
  for (int i = 1; i < WeatherCount; ++i) DustParticle(game.weather, i, drift);
}

} // namespace

// Two passes over all 500 slots; the first pass's draws are overwritten but
// still taken, which keeps every later draw of the run where it belongs.
void WeatherSetup(Game& game) {
  WeatherState& w = game.weather;
  for (int i = 0; i < WeatherCount; ++i) {
    w.swayAmplitude[i] = 0;
    w.x[i] = 0;
    w.y[i] = 0;
    w.alpha[i] = static_cast<float>(RandomInRange(10) / 20);
  }
  for (int i = 0; i < WeatherCount; ++i) {
    w.swayAmplitude[i] = TruncateToInt(RandomInRange(60));
    w.x[i] = TruncateToInt(RandomInRange(1024));
    w.y[i] = TruncateToInt(-300 + RandomInRange(1268));
    w.alpha[i] = static_cast<float>(RandomInRange(10) / 20);
  }
}

void WeatherStep(Game& game) {
  const LevelWeather now = CurrentWeather(game);
  const Assets& a = game.assets;
  SetDrawScale(1, 1);
  if (now.fog) DrawOverlay(a.fog, now.overlayAlpha);
  if (now.storm) DrawOverlay(a.desertStorm, now.overlayAlpha);
  if (game.soundEnabled == 1 && !now.rain) StopPlayback(a.rainChannel);
  if (now.rain) Rain(game, now.drift);
  SetDrawScale(1, 1);
  if (game.soundEnabled == 1 && !now.snow && !now.storm) StopPlayback(a.windChannel);
  if (now.snow) Snow(game, now.drift);
  SetDrawScale(1, 1);
  if (now.storm) StormDust(game, now.drift);
}

#include "game/game_main.h"

#include "game/effects.h"
#include "game/flight.h"
#include "game/flyers.h"
#include "game/high_scores.h"
#include "game/hud.h"
#include "game/layers.h"
#include "game/platforms.h"
#include "game/weather.h"
#include "game/world_load.h"
#include "platform/audio.h"
#include "platform/collision.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <memory>

namespace {

std::unique_ptr<Game> runningGame;
std::function<void(const Game&)> stateListener;

void Enter(Game& game, GameState state) {
  game.state = state;
  if (stateListener) stateListener(game);
}

//----------------------------------------------------------------------------
// Top of a ProgramLoop pass and the title screen

void TopOfPass(Game& game, RendererGetter getRenderer) {
  SelectRenderer(getRenderer(), 2);
  game.ship.turbo = 0;
  game.score = 0;
  game.ship.exploding = 0;
  OpenDisplay(1024, 768, 32, 60, 0);
  SetAutoCenterImages(1);
  ConcealMousePointer();
  LoadTitleAssets(game);
  ReadScoreFile(game);
  PlayClip(game.assets.titleSong, game.assets.musicChannel);
}

// Enter is tested before every pass, so one pressed while the title loaded
// skips the picture. S is asked for in every pass, sound on or off.
void TitleScreen(Game& game) {
  while (CountKeyPresses(KeyEnter) == 0) {
    if (CountKeyPresses(KeyS) > 0 && game.soundEnabled == 1) {
      game.soundEnabled = 0;
      StopPlayback(game.assets.musicChannel);
    }
    if (CountKeyPresses(KeyEscape) > 0) EndProgram();
    SetDrawColor(255, 255, 255);
    RenderImage(game.assets.titlePicture, 512, 384, 0);
    DrawScoreRows(game);
    FlipBuffers(-1);
  }
  StopPlayback(game.assets.musicChannel);
}

//----------------------------------------------------------------------------
// Play

GameState PlayLoop(Game& game) {
  for (;;) {
    if (CountKeyPresses(KeyEscape) > 0) return GameState::GameOver;
    SetDrawBlend(BlendTranslucent);
    game.layers.safeWorldY = game.ship.worldY;
    for (int frame = 0; frame < 2; ++frame) {
      FrameEnd end = PlayFrame(game);
      if (end == FrameEnd::GameOver) return GameState::GameOver;
      if (end == FrameEnd::LevelEnd) return GameState::LevelEnd;
    }
  }
}

void DrawWorld(Game& game) {
  BackgroundLayer(game);
  AlienBugDraw(game);
  GravityStep(game);
  FrameValues(game);
  TerrainLayer(game);
  LightPulseStep(game);
  HomeBaseStep(game);
  for (int i = 0; i < PlatformCount; ++i) CargoPlatformStep(game, i);
  ControlsStep(game);
  GearBeam(game);
  DamageSmoke(game);
  ShipStep(game);
  AlienBugMove(game);
  FlyerStep(game);
  BonusItemStep(game);
  CloudStep(game);
  ForegroundLayer(game);
  WeatherStep(game);
}

void EndFrame(Game& game) {
  WaitForTick(game.frameTicker);
  FlipBuffers(-1);
  ClearDrawBuffer();
}

//----------------------------------------------------------------------------
// After a level

// The same loop for the three pictures; Enter is tested before the picture
// is first drawn, so one pressed during the level ends the screen at once.
void PictureScreen(TImage picture) {
  while (CountKeyPresses(KeyEnter) == 0) {
    RenderImage(picture, 512, 384, 0);
    FlipBuffers(-1);
  }
  ClearCollisionLayers(0);
}

GameState LevelEnd(Game& game) {
  HaltEffectSounds(game, game.assets.levelJingle);
  return ScreenAfterLevel(game);
}

//----------------------------------------------------------------------------
// The screen sequence

GameState Step(Game& game, GameState state, RendererGetter getRenderer) {
  switch (state) {
  case GameState::TopOfPass: TopOfPass(game, getRenderer); return GameState::TitleScreen;
  case GameState::TitleScreen: TitleScreen(game); return GameState::NewGame;
  case GameState::NewGame: NewGame(game); return GameState::WorldLoad;
  case GameState::WorldLoad: WorldLoad(game); return GameState::LevelStart;
  case GameState::LevelStart: LevelStart(game); return GameState::PlayLoop;
  case GameState::PlayLoop: return PlayLoop(game);
  case GameState::LevelEnd: return LevelEnd(game);
  case GameState::LevelComplete: PictureScreen(game.assets.levelComplete); return GameState::LevelStart;
  case GameState::WorldComplete: PictureScreen(game.assets.worldComplete); return GameState::WorldLoad;
  case GameState::EndScreen: PictureScreen(game.assets.endScreen); return GameState::NameEntry;
  case GameState::GameOver:
    HaltEffectSounds(game, game.assets.gameOverJingle);
    return GameState::NameEntry;
  case GameState::NameEntry: NameEntry(game); return GameState::SaveScores;
  case GameState::SaveScores:
    SaveScores(game);
    CloseDisplay();
    return GameState::TopOfPass;
  }
  return GameState::TopOfPass;
}

} // namespace

void NewGame(Game& game) {
  game.deliveriesPerLevel = 5;
  game.world = 1;
  game.level = 0;
  game.ship.speedX = 0;
  game.layers.terrainY = 0;
  game.ship.shipScale = 1;
  // A new game starts with a ship at rest, gear up, and no deliveries made:
  // nothing of the previous game's ship carries over. No random draw here.
  game.deliveredCount = 0;
  game.ship.speedY = 0;
  game.ship.liftSpeed = 0;
  game.ship.turning = 0;
  game.ship.turnFrame = 0;
  game.ship.gearDown.fill(0);
}

void LevelStart(Game& game) {
  ShipState& s = game.ship;
  s.worldY = 200;
  game.job.repairBudget = 60;
  game.job.jobTime = 40;
  s.invulnerable = 0;
  s.hitSecond = 0;
  s.landed = 0;
  s.health = 100;
  LevelStartFlyers(game);
  if (game.frameTicker == NullObject) game.frameTicker = CreateTicker(60.0, NullObject);
  game.job.jobClock = MillisecondClock();
  ResumePlayback(game.assets.musicChannel);
  if (game.soundEnabled == 1 && IsPlaybackActive(game.assets.ambienceChannel) == 0)
    PlayClip(game.assets.bgNoise, game.assets.ambienceChannel);
  game.job.radioPlayed = 0;
}

// When the explosion ends the frame stops at once: no HUD, no tests, no
// wait and no flip.
FrameEnd PlayFrame(Game& game) {
  DrawWorld(game);
  if (game.ship.exploding == 1 && ShipExplosion(game)) return FrameEnd::GameOver;
  HudPanel(game);
  if (game.deliveredCount == 0) CustomerMessage(game);
  DeathCheck(game);
  // The completing frame is drawn but neither shown nor cleared.
  if (LevelCompletionTest(game)) return FrameEnd::LevelEnd;
  EndFrame(game);
  return FrameEnd::Next;
}

bool LevelCompletionTest(Game& game) {
  if (game.deliveredCount != game.levels.deliveriesNeeded[game.level]) return false;
  game.deliveredCount = 0;
  game.level += 1;
  game.portraitIndex = TruncateToInt(RandomInRange(4));
  return true;
}

GameState ScreenAfterLevel(Game& game) {
  switch (game.level) {
  case 3: game.world = 2; return GameState::WorldComplete;
  case 6: game.world = 3; return GameState::WorldComplete;
  case 9: return GameState::EndScreen;
  default: return GameState::LevelComplete;
  }
}

// The radio, the jingle itself and the explosion are left to play on.
void HaltEffectSounds(Game& game, TAudioClip jingle) {
  if (game.soundEnabled != 1) return;
  Assets& a = game.assets;
  const TAudioChannel effects[] = {a.windChannel,   a.motorChannel,   a.motorIdleChannel,
                                   a.crashChannel,  a.scoreChannel,   a.ambienceChannel,
                                   a.gearChannel,   a.landingChannel, a.rainChannel};
  for (TAudioChannel channel : effects)
    if (IsPlaybackActive(channel) == 1) StopPlayback(channel);
  PausePlayback(a.musicChannel);
  PlayClip(jingle, a.jingleChannel);
}

void GameMain(RendererGetter getRenderer) {
  runningGame = std::make_unique<Game>();
  Game& game = *runningGame;
  ModuleInit();
  GameState state = GameState::TopOfPass;
  for (;;) {
    Enter(game, state);
    state = Step(game, state, getRenderer);
  }
}

const Game* RunningGame() { return runningGame.get(); }

void OnGameStateEntered(std::function<void(const Game&)> listener) {
  stateListener = std::move(listener);
}

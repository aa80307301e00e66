// The game's whole state, in plain structs.
//
// One Game value lives for the whole run of GameMain; every step of every
// screen reads and writes it in place. Values are zero at program start unless
// a comment says otherwise, and change only at the reset points named beside
// them (top of a ProgramLoop pass, NewGame, WorldLoad, LevelStart). Whatever
// no reset point names carries over between levels and games.
#pragma once
#include "platform/types.h"
#include <array>

constexpr int LevelRows = 10;      // nine levels, row 9 never written
constexpr int ShipFrames = 13;
constexpr int FlyerSlots = 9;      // 0: AlienBug, 1..8: Flyer
constexpr int CloudCount = 6;
constexpr int PlatformCount = 4;
constexpr int PadCount = 5;        // 0..3 platforms, 4 home base
constexpr int BonusKinds = 4;
constexpr int GearBeamCount = 260;
constexpr int DamageSmokeCount = 200;
constexpr int ExplosionCount = 1000;
constexpr int FlareCount = 200;
constexpr int WeatherCount = 500;
constexpr int ScoreSlots = 17;     // 0..14 the table, 15 the last entry that did not place
constexpr int ScoreRows = 15;

struct Rgb {
  int r, g, b;
};

// One row per level; WorldLoad rewrites rows 0..8 every time.
struct LevelTable {
  std::array<int, LevelRows> jobFrom{}, jobTo{}, deliveriesNeeded{};
  std::array<int, LevelRows> rainOn{}, fogOn{}, snowOn{}, stormOn{};
  std::array<float, LevelRows> overlayAlpha{}, wind{};
  std::array<int, LevelRows> flyerBaseY{}, flyerCount{};
  std::array<Rgb, LevelRows> backgroundTint{}, terrainTint{};
  std::array<String, LevelRows> customerText{};
};

struct ShipState {
  float speedX = 0, speedY = 0, liftSpeed = 0;
  float worldY = 0;
  std::array<int, LevelRows> gearDown{};
  float turnFrame = 0;
  int turning = 0;
  int landed = 0;
  float shipScale = 0;
  float turbo = 0;
  int health = 0;
  int invulnerable = 0;
  int hitSecond = 0;
  int exploding = 0;
  int shipTestX = 0, shipTestY = 0;
};

struct LayerState {
  std::array<float, 3> terrainTileX{}, backgroundTileX{}, foregroundTileX{};
  float terrainY = 0;
  float scrollShift = 0;
  float safeWorldY = 0;
};

struct JobState {
  int repairBudget = 0;
  int jobTime = 0;
  int jobClock = 0;   // JobClock: a MillisecondClock reading
  int jobSeconds = 0;
  int radioPlayed = 0;
  int lightPulseAngle = 0;
  int lightPulse = 0;
  float baseX = 0, baseY = 0;
  int lightOffset = 0;
  std::array<float, PlatformCount> platformX{}, platformY{};
};

struct FlyerState {
  std::array<float, FlyerSlots> flyerX{}, flyerY{};
  std::array<int, FlyerSlots> flyerSpeed{}, flyerPictureIndex{};
  std::array<int, CloudCount> cloudX{}, cloudY{};
  int bonusKind = 0;
  float bonusX = 0, bonusY = 0;
};

struct DriftParticle {
  float x, y;
  int size;
  float speed;
};

struct BurstParticle {
  int angle;
  float distance;
  float x, y;
};

struct EffectsState {
  std::array<DriftParticle, GearBeamCount> gearBeam{};
  std::array<DriftParticle, DamageSmokeCount> damageSmoke{};
  std::array<BurstParticle, ExplosionCount> explosion{};
  std::array<BurstParticle, FlareCount> flares{};
  float explosionTimer = 0;
  int flareTint = 0;
};

// Seven parallel tables of WeatherCount slots; slot 0 is seeded, never moved.
struct WeatherState {
  std::array<int, WeatherCount> x{}, y{}, offsetY{}, offsetX{};
  std::array<float, WeatherCount> alpha{};
  std::array<int, WeatherCount> swayPhase{}, swayAmplitude{};
};

struct HighScoreTable {
  bool created = false;
  std::array<int, ScoreSlots> highScore{}, scratchScore{};
  std::array<String, ScoreSlots> highName{}, scratchName{};
  String playerName;
  int insertSlot = 0;
};

// Every picture, sound and channel the game holds. WorldLoad and each
// ProgramLoop pass load them afresh; the ones they replace are released.
struct Assets {
  TImage titlePicture = NullObject;
  std::array<TImage, ShipFrames> shipPictures{};
  TImage hud = NullObject, fog = NullObject, homeBase = NullObject;
  std::array<TImage, FlyerSlots> flyerPictures{};
  std::array<TImage, PadCount> padPictures{};
  std::array<TImage, PlatformCount> platformPictures{};
  std::array<TImage, BonusKinds> bonusPictures{};
  TImage cargo = NullObject, speechBubble = NullObject, cloud = NullObject, flame = NullObject;
  TImage desertStorm = NullObject, levelComplete = NullObject, worldComplete = NullObject;
  TImage gameOver = NullObject, endScreen = NullObject, flare = NullObject;
  std::array<TImage, 4> portraits{};
  std::array<TImage, 3> terrainTiles{}, backgroundTiles{}, foregroundTiles{};

  TAudioClip titleSong = NullObject;
  TAudioClip motor = NullObject, motorIdle = NullObject, crash = NullObject;
  TAudioClip gearIn = NullObject, gearOut = NullObject, landing = NullObject;
  TAudioClip explosion = NullObject, radio = NullObject, bgNoise = NullObject;
  TAudioClip rain = NullObject, wind = NullObject, score1 = NullObject, score3 = NullObject;
  TAudioClip bonus = NullObject, levelJingle = NullObject, gameOverJingle = NullObject;
  std::array<TAudioClip, 3> worldSongs{}; // winter, desert, city

  TAudioChannel musicChannel = NullObject;
  TAudioChannel jingleChannel = NullObject, radioChannel = NullObject;
  TAudioChannel motorChannel = NullObject, motorIdleChannel = NullObject;
  TAudioChannel crashChannel = NullObject, scoreChannel = NullObject;
  TAudioChannel ambienceChannel = NullObject, gearChannel = NullObject;
  TAudioChannel landingChannel = NullObject, rainChannel = NullObject, windChannel = NullObject;
};

// Where GameMain stands: one value per screen or step of the screen sequence.
enum class GameState {
  TopOfPass, TitleScreen, NewGame, WorldLoad, LevelStart, PlayLoop, LevelEnd,
  LevelComplete, WorldComplete, EndScreen, GameOver, NameEntry, SaveScores,
};

struct Game {
  GameState state = GameState::TopOfPass;
  int soundEnabled = 0;
  int score = 0;
  int level = 0;
  int world = 0;
  int deliveriesPerLevel = 0;
  int deliveredCount = 0;
  int portraitIndex = 0;
  TTicker frameTicker = NullObject;

  ShipState ship;
  LayerState layers;
  JobState job;
  FlyerState flyers;
  EffectsState effects;
  WeatherState weather;
  LevelTable levels;
  HighScoreTable scores;
  Assets assets;
};

// GameMain: the whole game, from the title screen through the levels to name
// entry and the high-score file, pass after pass, until Escape on the title
// screen (EndProgram) or a fatal error on "scores.txt".
#pragma once
#include "game/state.h"

#include <functional>

using RendererGetter = TRenderer (*)();

// Runs the game with the renderer `getRenderer` gives (the only difference
// between the two programs). Does not return: the program ends inside it.
// Every call starts from a fresh Game and a freshly initialised platform, so
// tests may run it again and again in one process.
void GameMain(RendererGetter getRenderer);

// The game that GameMain runs, or last ran (nullptr before the first call).
const Game* RunningGame();

// Called with the game each time GameMain enters a GameState (for tests).
void OnGameStateEntered(std::function<void(const Game&)> listener);

// ---- the pieces of the screen sequence, for tests and benchmarks -------------
enum class FrameEnd { Next, GameOver, LevelEnd };

void NewGame(Game& game);   // the resets of a new game, before its WorldLoad
void LevelStart(Game& game);
// One frame of play: every step in its order, then the frame end.
FrameEnd PlayFrame(Game& game);
// End of the frame: the level ends when deliveredCount reached the level's
// deliveriesNeeded (then level is raised and a portrait drawn).
bool LevelCompletionTest(Game& game);
// The screen that follows a completed level (level already raised); sets
// world at the change of world.
GameState ScreenAfterLevel(Game& game);
// Stops the effect channels, pauses the music and plays `jingle`, all only
// while sound is on.
void HaltEffectSounds(Game& game, TAudioClip jingle);

// GameMain: the whole game, from the title screen through the levels to name
// entry and the high-score file, pass after pass, until Escape on the title
// screen (EndProgram) or a fatal error on "scores.txt".
#pragma once
#include "game/state.h"

using RendererGetter = TRenderer (*)();

// Runs the game with the renderer `getRenderer` gives (the only difference
// between the two programs). Does not return: the program ends inside it.
void GameMain(RendererGetter getRenderer);

// The state of the game that GameMain is running, for tests and tools
// (nullptr when none runs).
const Game* RunningGame();

// The fifteen-row high-score table and its file "scores.txt".
#pragma once
#include "game/state.h"

// Creates the tables on first use and reads "scores.txt" into them; a missing
// file is a fatal error.
void ReadScoreFile(Game& game);
// The fifteen rows, drawn with whatever drawing state is current.
void DrawScoreRows(const Game& game);
// The name-entry screen after GameOver and EndScreen.
void NameEntry(Game& game);
// Inserts the score, shows the table and writes "scores.txt".
void SaveScores(Game& game);
// The insertion rule alone (used by SaveScores): puts (score, name) into the table.
void InsertScore(HighScoreTable& table, int score, const String& name);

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

// ---- the file, piece by piece (score_file.cpp) -------------------------------
// The two fatal messages, in the game's Latin-1 bytes.
extern const char* const ScoreReadFailed;
extern const char* const ScoreWriteFailed;
// Creates the tables on first use, then reads `path` into them block by
// block; false (table untouched) when the file cannot be opened.
bool ReadScoresFrom(HighScoreTable& table, const String& path);
// The file's exact bytes: per entry the score and the name, each ended by CR LF.
std::string ScoreFileBytes(const HighScoreTable& table);
// Replaces "scores.txt" with the table in one step; a fatal error when it cannot.
void WriteScoreFile(const HighScoreTable& table);
// Applies the name-entry keys of one pass to `name`, asking each key once in
// the fixed order: A to Z, 0 to 9, Space, Backspace.
void ReadNameKeys(String& name);

#include "game/high_scores.h"

void ReadScoreFile(Game&) {}
void DrawScoreRows(const Game&) {}
void NameEntry(Game&) {}
void SaveScores(Game&) {}
void InsertScore(HighScoreTable&, int, const String&) {}

// The high-score table on screen, the name-entry screen and the insertion of
// a finished game's score.
#include "game/high_scores.h"

#include "game/effects.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace {

constexpr int NameLengthThatEnds = 7; // exactly seven: eight or more goes on
constexpr float RowTop = 350, RowStep = 18;
constexpr float PlaceX = 575, NameX = 595, ScoreX = 790;
constexpr float EntryY = 713, EntryNameX = 780, EntryScoreX = 240;

void AppendIfPressed(String& name, int key, const String& text) {
  if (CountKeyPresses(key) > 0) name += text;
}

void DrawEntryTexts(const Game& game) {
  SetDrawScale(2, 2);
  RenderText(game.scores.playerName, EntryNameX, EntryY);
  RenderText(IntToString(game.score), EntryScoreX, EntryY);
  SetDrawScale(1, 1);
}

// One pass of the screen; true when the entry is over.
bool NameEntryPass(Game& game) {
  FlareBurstPass(game);
  ReadNameKeys(game.scores.playerName);
  if (game.scores.playerName.size() == NameLengthThatEnds) return true;
  DrawEntryTexts(game);
  FlipBuffers(-1);
  ClearDrawBuffer();
  return CountKeyPresses(KeyEnter) > 0;
}

} // namespace

void DrawScoreRows(const Game& game) {
  for (int i = 0; i < ScoreRows; ++i) {
    const float y = RowTop + RowStep * i;
    RenderText(IntToString(i + 1), PlaceX, y);
    RenderText(game.scores.highName[i], NameX, y);
    RenderText(IntToString(game.scores.highScore[i]), ScoreX, y);
  }
}

// Every key is asked once per pass, so presses pending since the title screen
// or play are used up here, each key giving at most one character.
void ReadNameKeys(String& name) {
  for (int key = KeyA; key <= KeyA + 25; ++key) AppendIfPressed(name, key, CharToString(key));
  for (int key = Key0; key <= Key0 + 9; ++key) AppendIfPressed(name, key, CharToString(key));
  AppendIfPressed(name, KeySpace, " ");
  if (CountKeyPresses(KeyBackspace) > 0 && !name.empty()) name.pop_back();
}

// The buffer is not cleared before the first pass: after an explosion its
// additive drawing lands on the white flash and comes out all white.
void NameEntry(Game& game) {
  game.scores.playerName.clear();
  SetDrawBlend(BlendAdditive);
  while (!NameEntryPass(game)) {
  }
}

// Follows the table's own order rather than sorting it: a score equal to the
// top one goes above it, other ties go below, and one that does not place
// lands in slot 15, which is neither drawn nor written.
void InsertScore(HighScoreTable& table, int score, const String& name) {
  auto& high = table.highScore;
  auto& names = table.highName;
  int slot = 0;
  if (score > high[0]) {
    table.scratchScore[0] = score;
    table.scratchName[0] = name;
  }
  if (score < high[0]) {
    do {
      table.scratchScore[slot] = high[slot];
      table.scratchName[slot] = names[slot];
      ++slot;
    } while (!(score > high[slot]) && slot <= ScoreRows - 1);
  }
  for (int i = slot; i < ScoreRows; ++i) {
    table.scratchScore[i + 1] = high[i];
    table.scratchName[i + 1] = names[i];
  }
  for (int i = 0; i < ScoreRows; ++i) {
    high[i] = table.scratchScore[i];
    names[i] = table.scratchName[i];
  }
  high[slot] = score;
  names[slot] = name;
  table.insertSlot = slot;
}

void SaveScores(Game& game) {
  ClearDrawBuffer();
  InsertScore(game.scores, game.score, game.scores.playerName);
  DrawScoreRows(game);
  WriteScoreFile(game.scores);
  FlipBuffers(-1);
}

// The HUD strip along the top of the screen and the customer's message below.
//
// Both are drawn last in the frame, over everything else (the explosion's
// flash included), and change no game state but jobSeconds and radioPlayed.
#include "game/hud.h"
#include "game/level_row.h"

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <cstdint>

namespace {

constexpr float HudX = 512, HudY = 20;
constexpr float HealthBarX = 254, HealthBarY = 10, HealthBarHeight = 23;
constexpr float JobLabelX = 620, JobNumberX = 700;
constexpr float FromLabelY = 8, TextY = 9; // "FROM" stands one pixel higher than the rest
constexpr float ScoreX = 895, LevelX = 80;
constexpr float PortraitX = 940, PortraitY = 680;
constexpr float BubbleX = 440, BubbleY = 740;
constexpr float CustomerTextX = 80, CustomerTextY = 732;

void DrawHealthBar(int health) {
  const Rgb colour = HealthBarColour(health);
  SetDrawColor(colour.r, colour.g, colour.b);
  RenderRect(HealthBarX, HealthBarY, static_cast<float>(HealthBarWidth(health)), HealthBarHeight);
}

// While the crate waits on its platform the line names where to fetch it;
// once it is aboard, where to take it. Platforms are shown as 1 to 4.
void DrawJobLine(const Game& game) {
  const int row = CurrentRow(game);
  const int from = game.levels.jobFrom[row];
  SetDrawAlpha(0.5);
  if (from != -1) RenderText("FROM", JobLabelX, FromLabelY);
  else RenderText("TO", JobLabelX, TextY);
  SetDrawAlpha(1);
  const int platform = from != -1 ? from : game.levels.jobTo[row];
  RenderText(IntToString(platform + 1), JobNumberX, TextY);
}

} // namespace

Rgb HealthBarColour(int health) {
  return Rgb{235 - 2 * health, TruncateToInt(health * 2.2), 0};
}

int HealthBarWidth(int health) { return 2 * (health + 1); }

int JobSecondsSince(int now, int jobClock) {
  // The clock wraps: the difference is taken in 32 bits, like the clock itself.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                 static_cast<std::uint32_t>(jobClock));
  return elapsed / 1000;
}

void HudPanel(Game& game) {
  SetDrawRotation(0);
  SetDrawAlpha(1);
  SetDrawColor(255, 255, 255);
  RenderImage(game.assets.hud, HudX, HudY, 0);
  DrawHealthBar(game.ship.health);

  SetDrawScale(2, 2);
  SetDrawColor(255, 255, 0);
  DrawJobLine(game);
  game.job.jobSeconds = JobSecondsSince(MillisecondClock(), game.job.jobClock);
  SetDrawColor(100, 255, 100);
  RenderText(IntToString(game.score), ScoreX, TextY);
  SetDrawColor(0, 0, 255);
  RenderText(IntToString(game.level + 1), LevelX, TextY);
  SetDrawColor(255, 255, 255);
  SetDrawScale(1, 1);
}

void CustomerMessage(Game& game) {
  if (game.deliveredCount != 0) return;
  Assets& assets = game.assets;
  // The radio call starts once per level and cuts off whatever the radio
  // channel still plays from the level before.
  if (game.job.radioPlayed == 0) {
    PlayClip(assets.radio, assets.radioChannel);
    game.job.radioPlayed = 1;
  }
  const int portrait = game.portraitIndex;
  if (portrait >= 0 && portrait < static_cast<int>(assets.portraits.size()))
    RenderImage(assets.portraits[portrait], PortraitX, PortraitY, 0);
  RenderImage(assets.speechBubble, BubbleX, BubbleY, 0);
  RenderText(game.levels.customerText[CurrentRow(game)], CustomerTextX, CustomerTextY);
}

/*
 * Paints the game's sprites in code and writes each one as a PNG under the "gfx/misc" folder of
 * the given directory. Most painters build a fresh Canvas and fill shapes (boxes, segments,
 * ellipses, polygons, unions and subtractions) with solid colours or gradients, painting later
 * fills over earlier ones. The cloud and the flame instead compute every pixel's alpha from a
 * distance to their outline, roughened with seeded noise. WriteSprites calls each painter once, in
 * a fixed order, and maps its picture to a file name. The pad and platform sizes come from the
 * shared layout constants, so these pictures match the world layout.
 */
#include "assets/sprites.h"
#include "assets/canvas.h"
#include "assets/font.h"
#include "assets/image_io.h"
#include "assets/noise.h"
#include "assets/rng.h"
#include "assets/world_layout.h"
#include <algorithm>
#include <cmath>

namespace {

const float Pi = 3.14159265f;

// The directory is expected without a trailing slash, since the folder path begins with one.
std::string Misc(const std::string& dir, const std::string& name) { return dir + "/gfx/misc/" + name; }

// Invisible in play: only its opaque pixels matter, a thin bar the ship's feet meet.
Canvas Pad() { return Canvas(2 * layout::PadHalfWidth, layout::PadHeight, Rgb(255, 255, 255)); }

// A platform: a deck 13 px above the ground on two trestles, lamp housings
// under the game's lights and a number board on a post.
Canvas Platform(int number) {
  const int w = 2 * layout::PlatformHalfWidth, h = 2 * layout::PlatformAbove;
  Canvas c(w, h);
  // The deck is an 8 px band from h-13 to h-5, so the area above it is left for the lamp housings
  // and the number board.
  const float deckTop = h - 13.0f, cx = w / 2.0f;
  const Color steel = Rgb(150, 156, 170), dark = Rgb(70, 74, 86);
  // Each trestle is an inverted V: two legs from the bottom row, 12 px either side, meeting just
  // under the deck 26 px in from the picture's ends.
  for (float x : {26.0f, w - 26.0f}) { // trestles
    Fill(c, Segment(x - 12, h - 1, x, deckTop + 4, 2.5f), Solid(dark));
    Fill(c, Segment(x + 12, h - 1, x, deckTop + 4, 2.5f), Solid(dark));
  }
  Fill(c, Box(2, deckTop, w - 2, deckTop + 8, 2), VerticalGradient(deckTop, Rgb(214, 218, 228), deckTop + 8, steel));
  // Ten slanted parallelograms 16 px apart; the last one (i = 9) spans x 148 to 160.
  for (int i = 0; i < 10; ++i) { // hazard stripes on the deck edge
    const float x = 8 + i * 16.0f;
    Fill(c, Polygon({x, deckTop + 5, x + 8, deckTop + 5, x + 4, deckTop + 8, x - 4, deckTop + 8}), Solid(Rgb(240, 190, 30)));
  }
  // Each housing is 14 px wide, centred 69 px left or right of the middle, and overlaps the deck
  // top by 1 px so no gap shows.
  for (float s : {-1.0f, 1.0f}) // lamp housings under the game's pulsing lights
    Fill(c, Box(cx + s * 69 - 7, deckTop - 5, cx + s * 69 + 7, deckTop + 1, 2), Solid(dark));
  // Number board on a post at the left end.
  Fill(c, Box(10, 24, 15, deckTop, 1), Solid(steel));
  Fill(c, Box(1, 2, 36, 34, 4), Solid(Rgb(30, 40, 70)));
  Stroke(c, Box(1, 2, 36, 34, 4), 2, Rgb(240, 240, 250));
  const std::string digit = std::to_string(number);
  // The text is centred on x = 18.5, the middle of the 1..36 board. A two-digit number would widen
  // the text at this 3.2 scale.
  DrawText(c, digit, 18.5f - TextWidth(digit, 3.2f) / 2, 7, 3.2f, Solid(Rgb(255, 230, 90)));
  return c;
}

Canvas Cargo() {
  Canvas c(34, 22);
  // The outline sits half a pixel inside the 34×22 picture so the 1.5 px stroke is not clipped at
  // the edges.
  Fill(c, Box(0.5f, 0.5f, 33.5f, 21.5f, 2), VerticalGradient(0, Rgb(206, 150, 84), 22, Rgb(150, 98, 48)));
  Stroke(c, Box(0.5f, 0.5f, 33.5f, 21.5f, 2), 1.5f, Rgb(96, 60, 28));
  Fill(c, Segment(3, 3, 31, 19, 1.2f), Solid(Rgb(120, 76, 36)));
  Fill(c, Segment(3, 19, 31, 3, 1.2f), Solid(Rgb(120, 76, 36)));
  Fill(c, Box(13, 0, 21, 22), Solid(Rgb(60, 120, 200)));
  return c;
}

Canvas Wrench() {
  Canvas c(48, 48);
  const Shape handle = Segment(13, 35, 33, 15, 4);
  // The jaw opening is cut from the head disk by a smaller circle and a box running out to the
  // right edge.
  const Shape head = Subtract(Circle(35, 13, 9), Union(Circle(40, 8, 5), Box(36, 2, 48, 10)));
  // The tail is a ring: a 7 px disk with a 3 px hole.
  const Shape tail = Subtract(Circle(12, 36, 7), Circle(12, 36, 3));
  Fill(c, Union(Union(handle, head), tail), VerticalGradient(0, Rgb(250, 250, 255), 48, Rgb(170, 180, 200)));
  return c;
}

//------------------------------------------------------------------------------
// Flyers: eight kinds of obstacle and the small alien bug behind the terrain.
Canvas AlienBug() {
  Canvas c(200, 160);
  // Everything mirrored uses s = -1 and s = +1. The wings are drawn first at 0.6 alpha so the body
  // covers their inner ends.
  for (float s : {-1.0f, 1.0f})
    Fill(c, Ellipse(100 + s * 46, 52, 44, 26), Solid(Rgb(190, 240, 255, 0.6f)));
  Fill(c, Ellipse(100, 92, 46, 40), RadialGradient(86, 76, 60, Rgb(140, 230, 110), Rgb(40, 120, 60)));
  for (int i = 0; i < 3; ++i) Fill(c, Segment(72 + i * 28, 124, 62 + i * 34, 154, 4), Solid(Rgb(40, 110, 50)));
  for (float s : {-1.0f, 1.0f}) {
    Fill(c, Circle(100 + s * 18, 80, 11), Solid(Rgb(250, 250, 250)));
    Fill(c, Circle(100 + s * 18, 82, 5), Solid(Rgb(20, 20, 30)));
    Fill(c, Segment(100 + s * 10, 56, 100 + s * 30, 18, 3), Solid(Rgb(40, 110, 50)));
    Fill(c, Circle(100 + s * 30, 16, 6), Solid(Rgb(250, 90, 160)));
  }
  return c;
}

Canvas Bird() {
  Canvas c(90, 60);
  Fill(c, Polygon({10, 18, 45, 34, 80, 18, 60, 38, 45, 44, 30, 38}), Solid(Rgb(60, 60, 80)));
  Fill(c, Ellipse(45, 38, 14, 8), Solid(Rgb(230, 230, 235)));
  Fill(c, Polygon({56, 36, 66, 39, 56, 42}), Solid(Rgb(250, 170, 40)));
  Fill(c, Circle(52, 36, 2), Solid(Rgb(20, 20, 20)));
  return c;
}

Canvas Balloon() {
  Canvas c(80, 110);
  Fill(c, Ellipse(40, 38, 34, 36), RadialGradient(28, 26, 50, Rgb(255, 120, 110), Rgb(190, 30, 50)));
  for (int i = -1; i <= 1; ++i) Fill(c, Ellipse(40 + i * 14, 38, 4, 35), Solid(Rgb(255, 230, 120, 0.8f)));
  Fill(c, Segment(28, 68, 34, 92, 1), Solid(Rgb(90, 70, 50)));
  Fill(c, Segment(52, 68, 46, 92, 1), Solid(Rgb(90, 70, 50)));
  Fill(c, Box(30, 92, 50, 106, 2), Solid(Rgb(150, 100, 50)));
  return c;
}

Canvas Drone() {
  Canvas c(110, 50);
  Fill(c, Box(30, 20, 80, 36, 6), VerticalGradient(20, Rgb(200, 205, 215), 36, Rgb(90, 95, 110)));
  Fill(c, Circle(55, 30, 5), Solid(Rgb(255, 60, 60)));
  for (float x : {14.0f, 96.0f}) {
    Fill(c, Segment(x, 24, 55, 28, 2), Solid(Rgb(70, 74, 86)));
    Fill(c, Ellipse(x, 14, 16, 3), Solid(Rgb(180, 200, 220, 0.75f)));
  }
  return c;
}

Canvas Blimp() {
  Canvas c(160, 70);
  Fill(c, Ellipse(78, 30, 70, 24), VerticalGradient(6, Rgb(220, 225, 235), 54, Rgb(130, 140, 160)));
  Fill(c, Polygon({10, 30, 2, 8, 24, 24}), Solid(Rgb(200, 60, 60)));
  Fill(c, Polygon({10, 30, 2, 52, 24, 36}), Solid(Rgb(200, 60, 60)));
  Fill(c, Box(64, 52, 96, 64, 4), Solid(Rgb(80, 84, 96)));
  DrawText(c, "CARGO", 48, 23, 2.2f, Solid(Rgb(40, 70, 140)));
  return c;
}

Canvas Saucer() {
  Canvas c(110, 60);
  Fill(c, Ellipse(55, 24, 22, 18), Solid(Rgb(150, 230, 255, 0.85f)));
  Fill(c, Ellipse(55, 34, 52, 12), VerticalGradient(22, Rgb(210, 215, 225), 46, Rgb(90, 96, 110)));
  for (int i = 0; i < 5; ++i) Fill(c, Circle(23 + i * 16, 36, 3), Solid(Rgb(255, 240, 120)));
  return c;
}

Canvas Kite() {
  Canvas c(70, 100);
  Fill(c, Polygon({35, 4, 64, 36, 35, 70, 6, 36}), Solid(Rgb(60, 170, 240)));
  Fill(c, Polygon({35, 4, 64, 36, 35, 36}), Solid(Rgb(250, 220, 60)));
  Fill(c, Polygon({35, 70, 6, 36, 35, 36}), Solid(Rgb(250, 220, 60)));
  for (int i = 0; i < 3; ++i) Fill(c, Segment(35, 70 + i * 9, 40 - i * 6, 79 + i * 9, 1.5f), Solid(Rgb(230, 60, 80)));
  return c;
}

Canvas Meteor() {
  Canvas c(100, 70);
  for (int i = 0; i < 3; ++i) // fiery trail, fading towards its end
    Fill(c, Polygon({4.0f + i * 14, 24.0f + i * 4, 66, 26, 66, 50, 4.0f + i * 14, 52.0f - i * 4}),
         [](float x, float) { return Rgb(255, 150 + static_cast<int>(x), 60, std::clamp(x / 90.0f, 0.0f, 1.0f) * 0.45f); });
  Fill(c, Circle(68, 38, 22), RadialGradient(60, 30, 30, Rgb(170, 150, 140), Rgb(80, 68, 64)));
  Fill(c, Circle(74, 44, 5), Solid(Rgb(90, 76, 70)));
  Fill(c, Circle(62, 30, 4), Solid(Rgb(100, 86, 80)));
  return c;
}

[[maybe_unused]] Canvas PaperPlane() {
  Canvas c(100, 50);
  Fill(c, Polygon({4, 22, 96, 8, 40, 30}), Solid(Rgb(245, 245, 250)));
  Fill(c, Polygon({40, 30, 96, 8, 50, 44}), Solid(Rgb(200, 205, 220)));
  return c;
}

Canvas Helicopter() {
  Canvas c(130, 70);
  Fill(c, Ellipse(56, 40, 28, 16), VerticalGradient(24, Rgb(120, 200, 120), 56, Rgb(40, 110, 60)));
  Fill(c, Box(70, 34, 120, 40, 3), Solid(Rgb(50, 120, 70)));
  Fill(c, Ellipse(118, 32, 5, 8), Solid(Rgb(200, 210, 220, 0.7f)));
  Fill(c, Ellipse(44, 38, 10, 8), Solid(Rgb(160, 220, 250)));
  Fill(c, Box(54, 18, 58, 26), Solid(Rgb(60, 60, 70)));
  Fill(c, Ellipse(56, 16, 54, 3), Solid(Rgb(190, 200, 210, 0.8f)));
  Fill(c, Box(38, 56, 74, 59, 1), Solid(Rgb(60, 60, 70)));
  return c;
}

//------------------------------------------------------------------------------
// Bonus items: a glowing orb with an icon.
Canvas BonusOrb(Color tone) {
  Canvas c(60, 60);
  // The glow's radius of 30 reaches the canvas edge. The orb is a 21 px disk lit from the upper
  // left, from tone mixed 60% towards white down to tone at 55% brightness. Every bonus icon is
  // centred on (30, 30).
  Glow(c, 30, 30, 30, Color{tone.r, tone.g, tone.b, 0.7f});
  Fill(c, Circle(30, 30, 21), RadialGradient(24, 22, 30, Mix(tone, Rgb(255, 255, 255), 0.6f), Scale(tone, 0.55f)));
  Stroke(c, Circle(30, 30, 21), 2, Rgb(255, 255, 255));
  return c;
}

Canvas BonusHealth() {
  Canvas c = BonusOrb(Rgb(230, 50, 60));
  Fill(c, Union(Box(26, 17, 34, 43, 1), Box(17, 26, 43, 34, 1)), Solid(Rgb(255, 255, 255)));
  return c;
}

Canvas BonusPoints() {
  Canvas c = BonusOrb(Rgb(240, 190, 30));
  std::vector<float> star;
  // Ten points alternate between radius 15 and 6.5, 36° apart, starting at -90°; with y pointing
  // down, the first tip is straight up. The centre is one pixel low.
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? 6.5f : 15.0f, a = -Pi / 2 + i * Pi / 5;
    star.push_back(30 + r * std::cos(a));
    star.push_back(31 + r * std::sin(a));
  }
  Fill(c, Polygon(star), Solid(Rgb(255, 255, 240)));
  return c;
}

Canvas BonusSmallShip() {
  Canvas c = BonusOrb(Rgb(60, 190, 110));
  for (float s : {-1.0f, 1.0f}) {
    // For each s, a diagonal shaft runs from a corner of the orb towards the middle and ends in a
    // right-angled head whose corner lies 3 px from the centre on each axis, so both arrows point
    // inwards.
    Fill(c, Segment(30 + s * 15, 30 - s * 15, 30 + s * 5, 30 - s * 5, 2.2f), Solid(Rgb(255, 255, 255)));
    Fill(c, Polygon({30 + s * 3, 30 - s * 3, 30 + s * 12, 30 - s * 3, 30 + s * 3, 30 - s * 12}), Solid(Rgb(255, 255, 255)));
  }
  return c;
}

Canvas BonusTurbo() {
  Canvas c = BonusOrb(Rgb(60, 120, 240));
  Fill(c, Polygon({33, 12, 19, 33, 29, 33, 25, 48, 41, 25, 31, 25}), Solid(Rgb(255, 250, 200)));
  return c;
}

//------------------------------------------------------------------------------
// Soft white cumulus, loaded with the black mask: the edges fade by alpha.
Canvas Cloud() {
  Canvas c(256, 128);
  const Noise2 n{8, 42};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float d = 1e9f;
      // The generator is reseeded for every pixel, so each pixel measures against the same nine
      // puffs.
      Rng puffs(43);
      for (int i = 0; i < 9; ++i) {
        const float px = 40 + i * 22.0f + static_cast<float>(puffs.Range(-8, 8));
        // Puffs at the ends have sin = 0 and stay at y = 78; middle puffs can rise up to 30 px,
        // giving a domed top.
        const float py = 78 - static_cast<float>(puffs.Range(0, 30)) * std::sin(Pi * i / 8);
        const float r = 26 + static_cast<float>(puffs.Range(0, 14));
        // d is a signed distance to the union of the puffs: negative inside. Scaling y by 1.15
        // squashes each puff vertically.
        d = std::fmin(d, std::hypot(x - px, (y - py) * 1.15f) - r);
      }
      d += 6 * n.At(x / 32.0f, y / 32.0f);
      // Alpha ramps up over 14 px inside the noisy edge; at d = -7 it is 0.5.
      const float a = std::clamp(-d / 14.0f, 0.0f, 1.0f);
      if (a <= 0) continue;
      // The shading darkens downwards: 1.0 down to y = 40, 0.7 from y = 88 on, with a slight blue
      // tint.
      const float shade = std::clamp(1.0f - (y - 40) / 160.0f, 0.7f, 1.0f);
      c.At(x, y) = Color{shade, shade, std::min(1.0f, shade + 0.03f), a};
    }
  return c;
}

// Thruster flame: its root at the picture centre, burning out towards -x.
Canvas Flame() {
  Canvas c(256, 96);
  const Noise2 n{6, 51};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < 128; ++x) {
      const float t = (128 - x) / 118.0f; // 0 at the root, 1 at the tip
      // The half-width narrows from 32 px at the root (t = 0) to about 15 at t = 0.5 and 8 at t =
      // 0.75.
      const float half = 30 * (1 - t) * (0.6f + 0.4f * std::sqrt(1 - t)) + 2;
      const float dy = std::fabs(y + 0.5f - 48) + 4 * n.At(x / 20.0f, y / 20.0f);
      // The edge fades over 6 px, and the whole flame fades out over its last third, from t = 2/3
      // onwards.
      const float a = std::clamp((half - dy) / 6.0f, 0.0f, 1.0f) * std::clamp((1 - t) * 3, 0.0f, 1.0f);
      if (a <= 0) continue;
      // core is 1 on the centre line near the root, turning the colour from orange to pale yellow
      // there.
      const float core = std::clamp(1 - dy / (half + 1e-3f), 0.0f, 1.0f) * (1 - t);
      Color col = Mix(Rgb(255, 90, 20), Rgb(255, 250, 210), core);
      col.a = a;
      c.At(x, y) = col;
    }
  return c;
}

// Spark of the name-entry fireworks; drawn additively, black edges vanish.
Canvas Flare() {
  Canvas c(64, 64);
  // A wide warm glow with a smaller, whiter one on top, then two thin ellipses crossing into a
  // four-pointed streak.
  Glow(c, 32, 32, 32, Rgb(255, 200, 120, 0.9f));
  Glow(c, 32, 32, 12, Rgb(255, 255, 240, 1.0f));
  Fill(c, Ellipse(32, 32, 30, 1.5f), Solid(Rgb(255, 240, 200, 0.7f)));
  Fill(c, Ellipse(32, 32, 1.5f, 30), Solid(Rgb(255, 240, 200, 0.7f)));
  return c;
}

} // namespace

void WriteSprites(const std::string& dir) {
  WritePng(Misc(dir, "alusta.png"), Pad());
  // Each platform's board shows the same number as its file name, 1 to 4.
  for (int i = 1; i <= 4; ++i) WritePng(Misc(dir, "plat" + std::to_string(i) + ".png"), Platform(i));
  WritePng(Misc(dir, "tavara.png"), Cargo());
  WritePng(Misc(dir, "wrench_small.png"), Wrench());
  WritePng(Misc(dir, "alienbug.png"), AlienBug());
  // The order of this array sets the file numbers: Bird is 1.png and Helicopter is 8.png.
  const Canvas flyers[8] = {Bird(), Balloon(), Drone(), Blimp(), Saucer(), Kite(), Meteor(), Helicopter()};
  for (int i = 0; i < 8; ++i) WritePng(Misc(dir, std::to_string(i + 1) + ".png"), flyers[i]);
  WritePng(Misc(dir, "bonus_health.png"), BonusHealth());
  WritePng(Misc(dir, "bonus_points.png"), BonusPoints());
  WritePng(Misc(dir, "bonus_smallship.png"), BonusSmallShip());
  WritePng(Misc(dir, "bonus_turbo.png"), BonusTurbo());
  // Only the cloud and the flare pass Alpha::Keep and true; the other calls use WritePng's
  // defaults.
  WritePng(Misc(dir, "cloud.png"), Cloud(), Alpha::Keep, true);
  WritePng(Misc(dir, "lieska.png"), Flame());
  WritePng(Misc(dir, "flare.png"), Flare(), Alpha::Keep, true);
}

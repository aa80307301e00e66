/*
 * Paints the full-screen pictures, the HUD strip, the speech bubble, two weather overlays and
 * twelve customer portraits, and writes them under gfx/misc. Each picture is built by calling
 * drawing helpers in paint order, so later calls cover earlier ones. Several share the Starfield,
 * Hills and PasteShip helpers. Where the game draws its own text or numbers, the comments give
 * those coordinates, and the shapes here are placed to frame them. Portraits come from a per-world
 * table of looks, with a per-portrait seed for small variations in face shape and expression.
 */
#include "assets/screens.h"
#include "assets/canvas.h"
#include "assets/font.h"
#include "assets/image_io.h"
#include "assets/noise.h"
#include "assets/rng.h"
#include "assets/ship.h"
#include <cmath>

namespace {

std::string Misc(const std::string& dir, const std::string& name) { return dir + "/gfx/misc/" + name; }

// Night sky with stars over a dark horizon glow.
void Starfield(Canvas& c, std::uint64_t seed, Color top, Color bottom) {
  FillAll(c, VerticalGradient(0, top, static_cast<float>(c.height), bottom));
  Rng rng(seed);
  // 260 stars in the upper 80% of the height, with radius 0.6..1.8 and opacity 0.3..1. Each Fill
  // is given a box a few pixels around its star.
  for (int i = 0; i < 260; ++i) {
    const float x = static_cast<float>(rng.Range(0, c.width)), y = static_cast<float>(rng.Range(0, c.height * 0.8));
    const float r = static_cast<float>(rng.Range(0.6, 1.8));
    Fill(c, Circle(x, y, r), Solid(Rgb(255, 255, 255, static_cast<float>(rng.Range(0.3, 1.0)))),
         1.0f, static_cast<int>(x) - 3, static_cast<int>(y) - 3, static_cast<int>(x) + 4, static_cast<int>(y) + 4);
  }
}

// The ship picture pasted big onto a screen.
void PasteShip(Canvas& c, int frame, float cx, float cy, float scale) {
  // The ship frame is painted anew on each call.
  const Canvas ship = PaintShipFrame(frame);
  const float half = ShipPictureSize / 2.0f;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Maps each screen pixel back into the ship picture, so there are no gaps when enlarging.
      // With scale 2.6, a pixel 26 px right of cx reads 10 px right of the picture's centre.
      // Sampling truncates to the nearest source pixel.
      const float sx = (x + 0.5f - cx) / scale + half, sy = (y + 0.5f - cy) / scale + half;
      // Screen pixels whose source falls outside the ship picture are left untouched.
      if (sx < 0 || sy < 0 || sx >= ShipPictureSize || sy >= ShipPictureSize) continue;
      Blend(c.At(x, y), ship.At(static_cast<int>(sx), static_cast<int>(sy)));
    }
}

void Hills(Canvas& c, float base, float amp, std::uint64_t seed, Color color) {
  const Noise2 n{6, seed};
  for (int x = 0; x < c.width; ++x) {
    // The hill top is base ± amp. The noise period of 6 at x/170 repeats every 1020 px, just under
    // the 1024 px width.
    const float top = base + amp * Fbm(n, x / 170.0f, 0.5f, 4);
    for (int y = std::max(0, static_cast<int>(top)); y < c.height; ++y) {
      Color col = color;
      // A soft top edge: full alpha once a pixel is entirely below the top line.
      col.a = std::clamp(y + 1 - top, 0.0f, 1.0f);
      Blend(c.At(x, y), col);
    }
  }
}

// Title: the rows of the high-score table go on the right, x 575..900, y 350..620.
Canvas Startup() {
  Canvas c(1024, 768);
  // Paint order: sky and stars, a warm glow, far hills, then darker near hills, ship, title, and
  // finally the score panel.
  Starfield(c, 61, Rgb(12, 16, 46), Rgb(120, 60, 90));
  Glow(c, 250, 560, 330, Rgb(255, 170, 90, 0.55f));
  Hills(c, 600, 60, 62, Rgb(60, 38, 70));
  Hills(c, 670, 40, 63, Rgb(34, 24, 44));
  PasteShip(c, 2, 260, 400, 2.6f);
  DrawTitle(c, "CARGO FLIGHT", 512, 60, 11, VerticalGradient(60, Rgb(255, 240, 140), 137, Rgb(250, 130, 40)), Rgb(20, 10, 30, 0.8f));
  // The panel's box encloses the score rows' area, x 575..900, y 350..620, with margin.
  Fill(c, Box(555, 290, 935, 640, 14), Solid(Rgb(8, 12, 36, 0.72f)));
  Stroke(c, Box(555, 290, 935, 640, 14), 2, Rgb(140, 160, 230));
  // Centred on x 745, the middle of the panel's 555..935 span.
  DrawText(c, "HIGH SCORES", 745 - TextWidth("HIGH SCORES", 3) / 2, 307, 3, Solid(Rgb(255, 220, 120)));
  const std::string hint = "PRESS ENTER TO FLY  -  ESC TO QUIT";
  // Centred on 512, half of the 1024 px width.
  DrawText(c, hint, 512 - TextWidth(hint, 2.5f) / 2, 712, 2.5f, Solid(Rgb(220, 230, 255)));
  return c;
}

Canvas Loading() {
  Canvas c(1024, 768);
  Starfield(c, 71, Rgb(6, 10, 30), Rgb(30, 40, 80));
  PasteShip(c, 0, 512, 330, 2.0f);
  DrawTitle(c, "LOADING", 512, 470, 9, Solid(Rgb(240, 240, 255)), Rgb(0, 0, 20, 0.8f));
  for (int i = 0; i < 12; ++i)
    Fill(c, Box(356 + i * 26.0f, 560, 376 + i * 26.0f, 576, 3), Solid(Rgb(250, 190, 60, 0.35f + 0.05f * i)));
  return c;
}

// Drawn over the last game frame: a translucent panel.
Canvas Banner(const std::string& title, const std::string& sub, Color tone) {
  // The canvas is 760 px wide, so centring uses x 380.
  Canvas c(760, 260);
  Fill(c, Box(4, 4, 756, 256, 26), Solid(Rgb(10, 14, 40, 0.8f)));
  Stroke(c, Box(4, 4, 756, 256, 26), 4, tone);
  // The title gradient runs from white at its top to the banner's tone at y 112.
  DrawTitle(c, title, 380, 56, 8, VerticalGradient(56, Rgb(255, 255, 255), 112, tone), Rgb(0, 0, 0, 0.6f));
  DrawText(c, sub, 380 - TextWidth(sub, 3) / 2, 160, 3, Solid(Rgb(220, 226, 255)));
  const std::string hint = "PRESS ENTER";
  DrawText(c, hint, 380 - TextWidth(hint, 2.5f) / 2, 212, 2.5f, Solid(Rgb(255, 220, 120)));
  return c;
}

// Drawn additively over fireworks: black adds nothing. Name goes at (780, 713),
// score at (240, 713), both in 16x32 letters.
Canvas GameOver() {
  // Starts opaque black, so every area not painted adds nothing when the picture is added over the
  // fireworks.
  Canvas c(1024, 768, Rgb(0, 0, 0));
  Glow(c, 512, 300, 420, Rgb(120, 20, 30, 0.6f));
  // The shadow colour has zero alpha, so the title gets no visible shadow here.
  DrawTitle(c, "GAME OVER", 512, 230, 14, VerticalGradient(230, Rgb(255, 230, 160), 328, Rgb(230, 60, 40)), Rgb(0, 0, 0, 0));
  const std::string ask = "TYPE YOUR NAME AND PRESS ENTER";
  DrawText(c, ask, 512 - TextWidth(ask, 3) / 2, 400, 3, Solid(Rgb(200, 200, 230)));
  DrawText(c, "SCORE", 240, 680, 3, Solid(Rgb(150, 200, 255)));
  DrawText(c, "NAME", 780, 680, 3, Solid(Rgb(150, 200, 255)));
  // This frame, x 226..500, surrounds the score the game writes at (240, 713). The next one,
  // 766..1010, surrounds the name at (780, 713).
  Stroke(c, Box(226, 704, 500, 752, 8), 2, Rgb(80, 100, 170));
  Stroke(c, Box(766, 704, 1010, 752, 8), 2, Rgb(80, 100, 170));
  return c;
}

Canvas EndScreen() {
  Canvas c(1024, 768);
  Starfield(c, 81, Rgb(20, 30, 80), Rgb(250, 160, 90));
  Glow(c, 512, 620, 500, Rgb(255, 220, 140, 0.6f));
  Hills(c, 640, 50, 82, Rgb(70, 50, 60));
  PasteShip(c, 0, 512, 470, 2.4f);
  DrawTitle(c, "ALL CARGO DELIVERED", 512, 110, 7, VerticalGradient(110, Rgb(255, 255, 220), 160, Rgb(255, 190, 60)), Rgb(10, 10, 30, 0.7f));
  const std::string say = "THE THREE WORLDS THANK YOU";
  DrawText(c, say, 512 - TextWidth(say, 3.5f) / 2, 210, 3.5f, Solid(Rgb(240, 240, 255)));
  return c;
}

// The strip along the top: labels beside where the game writes its numbers.
Canvas Hud() {
  Canvas c(1024, 48);
  // The gradient fills 44 px of the 48 px strip. A light rule at y 42..45 follows, and the bottom
  // pixels stay empty.
  Fill(c, Box(0, 0, 1024, 44, 0), VerticalGradient(0, Rgb(30, 40, 80, 0.85f), 44, Rgb(10, 14, 34, 0.85f)));
  Fill(c, Box(0, 42, 1024, 45), Solid(Rgb(130, 150, 220, 0.9f)));
  // Health bar slot: the bar fills x 254..456, y 10..33 (the picture spans y -4..44).
  Fill(c, Box(250, 11, 460, 40, 4), Solid(Rgb(4, 6, 16, 0.9f)));
  // The slot is a few pixels larger than the bar area, 254..456 by 10..33, so the frame shows
  // around the bar.
  Stroke(c, Box(250, 11, 460, 40, 4), 2, Rgb(160, 170, 220));
  DrawText(c, "LEVEL", 10, 19, 2, Solid(Rgb(170, 190, 255)));
  // The level number is drawn in pure blue: it sits on a pale plate.
  Fill(c, Box(74, 9, 104, 35, 5), VerticalGradient(9, Rgb(235, 240, 255), 35, Rgb(180, 190, 215)));
  DrawText(c, "HULL", 194, 19, 2, Solid(Rgb(170, 190, 255)));
  DrawText(c, "JOB", 572, 19, 2, Solid(Rgb(170, 190, 255)));
  DrawText(c, "SCORE", 826, 19, 2, Solid(Rgb(170, 190, 255)));
  return c;
}

// Speech bubble centred at (440, 740): the text runs from (80, 732), white on
// dark; the tail points at the portrait on the right.
Canvas Bubble() {
  Canvas c(820, 72); // screen x 30..850, y 704..776
  // A rounded box joined to a triangle whose point at (815, 6) sticks out to the right. One Fill
  // and one Stroke then treat them as a single outline.
  const Shape body = Union(Box(10, 4, 790, 62, 16), Polygon({770, 14, 815, 6, 788, 40}));
  Fill(c, body, VerticalGradient(4, Rgb(24, 34, 70, 0.88f), 62, Rgb(10, 14, 36, 0.88f)));
  Stroke(c, body, 2.5f, Rgb(200, 215, 255));
  return c;
}

Canvas Fog() {
  Canvas c(1024, 768);
  const Noise2 n{8, 91};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Fbm is about -1..1, so v stays about 0.5..1. Fbm = 0 gives (0.69, 0.705, 0.75), a light
      // grey with a slight blue tint.
      const float v = 0.75f + 0.25f * Fbm(n, x / 128.0f, y / 128.0f, 4);
      c.At(x, y) = Color{v * 0.92f, v * 0.94f, v, 1};
    }
  return c;
}

Canvas DesertStorm() {
  Canvas c(1024, 768);
  const Noise2 n{8, 92};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Feeding y/90 into the noise x slants the pattern, while the faster y/40 term makes thin
      // bands, together giving diagonal streaks.
      const float streak = Fbm(n, x / 256.0f + y / 90.0f, y / 40.0f, 4);
      const float v = 0.7f + 0.3f * streak;
      // Green and blue are scaled down to tint the grey toward sand.
      c.At(x, y) = Color{v, v * 0.72f, v * 0.45f, 1};
    }
  return c;
}

//------------------------------------------------------------------------------
// Customers: a face on a screen, with the world's fashion.
struct Look {
  Color skin, hair, shirt, back;
  // Hats 0 and 3 leave the hair shape behind the head visible; case 4 draws a scarf ring around
  // the face.
  int hat; // 0 none, 1 wide hat, 2 beanie, 3 cap, 4 headscarf
  bool glasses, beard;
};

Canvas Portrait(const Look& k, std::uint64_t seed) {
  Canvas c(150, 150);
  Rng rng(seed);
  // The random draws follow a fixed order: face offset, head width, head height, one brow tilt per
  // eye, then the smile. The same seed therefore repeats the same face.
  const float fx = 75 + static_cast<float>(rng.Range(-4, 4));
  Fill(c, Box(3, 3, 147, 147, 14), VerticalGradient(0, k.back, 150, Scale(k.back, 0.55f)));
  Fill(c, Ellipse(fx, 150, 58, 36), Solid(k.shirt), 1.0f); // shoulders
  Fill(c, Box(fx - 11, 96, fx + 11, 122, 4), Solid(Scale(k.skin, 0.85f)));
  const float headW = 30 + static_cast<float>(rng.Range(0, 6)), headH = 36 + static_cast<float>(rng.Range(0, 6));
  // The hair ellipse sits slightly larger and higher than the head, so it shows around the top and
  // sides once the head is drawn over it.
  if (k.hat == 0 || k.hat == 3) Fill(c, Ellipse(fx, 62, headW + 5, headH + 2), Solid(k.hair)); // hair behind
  // The light source is up and left of the face centre, fading from a lightened skin tone to a
  // darker one.
  Fill(c, Ellipse(fx, 70, headW, headH), RadialGradient(fx - 10, 58, 60, Mix(k.skin, Rgb(255, 255, 255), 0.15f), Scale(k.skin, 0.8f)));
  for (float s : {-1.0f, 1.0f}) {
    Fill(c, Ellipse(fx + s * 12, 66, 6, 4.5f), Solid(Rgb(250, 250, 250)));
    Fill(c, Circle(fx + s * 12, 66.5f, 2.6f), Solid(Rgb(30, 30, 40)));
    Fill(c, Segment(fx + s * 6, 57, fx + s * 18, 56 - static_cast<float>(rng.Range(0, 3)), 1.6f), Solid(Scale(k.hair, 0.8f)));
  }
  Fill(c, Segment(fx, 68, fx - 3, 80, 2), Solid(Scale(k.skin, 0.7f)));
  const float smile = static_cast<float>(rng.Range(-2, 5));
  // A trapezoid mouth: a positive smile drops the lower edge by up to 5 px, and a negative one
  // raises it by up to 2.
  Fill(c, Polygon({fx - 11, 88, fx + 11, 88, fx + 6, 90 + smile, fx - 6, 90 + smile}), Solid(Rgb(150, 50, 50)));
  // The beard is a lower-face ellipse with a small ellipse around the mouth cut out of it.
  if (k.beard) Fill(c, Subtract(Ellipse(fx, 88, headW - 2, 20), Ellipse(fx, 86, 13, 6)), Solid(k.hair));
  if (k.glasses)
    for (float s : {-1.0f, 1.0f}) {
      Fill(c, Box(fx + s * 12 - 9, 60, fx + s * 12 + 9, 72, 3), Solid(Rgb(20, 24, 30, 0.92f)));
      Fill(c, Segment(fx - 3, 64, fx + 3, 64, 1.2f), Solid(Rgb(20, 24, 30)));
    }
  switch (k.hat) {
  // Case 1 is a wide brim plus a rounded crown. Case 2 is a band across the head with a white
  // pompom. Case 3 is a crown plus a brim sticking out to the right.
  case 1: Fill(c, Ellipse(fx, 44, 60, 9), Solid(k.shirt)); Fill(c, Box(fx - 28, 14, fx + 28, 46, 10), Solid(k.shirt)); break;
  case 2: Fill(c, Box(fx - headW - 3, 26, fx + headW + 3, 50, 18), Solid(k.hair)); Fill(c, Circle(fx, 24, 8), Solid(Rgb(240, 240, 240))); break;
  case 3: Fill(c, Box(fx - headW, 30, fx + headW, 50, 14), Solid(k.shirt)); Fill(c, Box(fx, 42, fx + headW + 22, 50, 4), Solid(Scale(k.shirt, 0.8f))); break;
  case 4: Fill(c, Subtract(Ellipse(fx, 62, headW + 8, headH + 8), Ellipse(fx, 74, headW - 4, headH - 4)), Solid(k.hair)); break;
  default: break;
  }
  Stroke(c, Box(3, 3, 147, 147, 14), 4, Rgb(210, 220, 240));
  // Every third pixel row inside the frame gets a 6% white line.
  Fill(c, Box(6, 6, 144, 144, 12), [](float, float y) { // scan lines of the radio screen
    return Rgb(255, 255, 255, static_cast<int>(y) % 3 == 0 ? 0.06f : 0.0f);
  });
  return c;
}

// Indexed [world][customer]. Each entry lists skin, hair, shirt and background colours, then the
// hat code, glasses and beard.
const Look Looks[3][4] = {
    {{Rgb(200, 140, 90), Rgb(80, 50, 30), Rgb(210, 180, 120), Rgb(240, 170, 90), 1, true, false},
     {Rgb(150, 100, 70), Rgb(240, 240, 230), Rgb(230, 230, 220), Rgb(250, 200, 110), 4, false, true},
     {Rgb(230, 180, 140), Rgb(200, 80, 40), Rgb(120, 90, 60), Rgb(220, 140, 80), 0, true, false},
     {Rgb(120, 80, 55), Rgb(40, 30, 30), Rgb(170, 60, 50), Rgb(250, 180, 120), 1, false, true}},
    {{Rgb(240, 200, 180), Rgb(200, 40, 50), Rgb(60, 90, 160), Rgb(150, 190, 230), 2, false, false},
     {Rgb(220, 170, 140), Rgb(230, 230, 240), Rgb(200, 60, 60), Rgb(170, 210, 240), 2, false, true},
     {Rgb(250, 215, 190), Rgb(240, 210, 120), Rgb(90, 160, 110), Rgb(130, 170, 220), 0, false, false},
     {Rgb(200, 150, 120), Rgb(60, 80, 150), Rgb(230, 230, 240), Rgb(160, 200, 250), 2, true, false}},
    {{Rgb(230, 180, 150), Rgb(230, 60, 180), Rgb(40, 40, 50), Rgb(90, 70, 150), 0, true, false},
     {Rgb(140, 95, 70), Rgb(30, 30, 36), Rgb(230, 180, 40), Rgb(70, 110, 160), 3, false, false},
     {Rgb(245, 205, 180), Rgb(90, 60, 40), Rgb(60, 60, 80), Rgb(120, 80, 140), 0, false, true},
     {Rgb(190, 140, 110), Rgb(40, 200, 220), Rgb(200, 50, 80), Rgb(60, 60, 110), 3, true, false}},
};

} // namespace

void WriteScreens(const std::string& dir) {
  // The start-up screen, the game-over screen and the desert storm overlay are written with
  // Alpha::Opaque; the other PNGs use WritePng's default.
  WritePng(Misc(dir, "startup.png"), Startup(), Alpha::Opaque);
  WriteJpeg(Misc(dir, "loading.jpg"), Loading());
  WritePng(Misc(dir, "hud.png"), Hud());
  WritePng(Misc(dir, "puhekupla.png"), Bubble());
  WritePng(Misc(dir, "levelcomplete.png"), Banner("LEVEL COMPLETE", "FIVE DELIVERIES MADE", Rgb(120, 220, 140)));
  WritePng(Misc(dir, "worldcomplete.png"), Banner("WORLD COMPLETE", "ON TO NEW SKIES", Rgb(255, 200, 90)));
  WritePng(Misc(dir, "gameover.png"), GameOver(), Alpha::Opaque);
  WriteJpeg(Misc(dir, "endscreen.jpg"), EndScreen());
  WriteJpeg(Misc(dir, "fog.jpg"), Fog(), 80);
  WritePng(Misc(dir, "desertstorm.png"), DesertStorm(), Alpha::Opaque);
}

void WritePortraits(const std::string& dir) {
  for (int w = 0; w < 3; ++w)
    for (int i = 0; i < 4; ++i) {
      const std::string name = "world" + std::to_string(w + 1) + "_" + std::to_string(i + 1) + ".png";
      // Files world1_1 … world3_4, with seeds 500 + 10·w + i, so each of the twelve portraits gets
      // its own variation.
      WritePng(Misc(dir, name), Portrait(Looks[w][i], 500 + w * 10 + i), Alpha::Keep, true);
    }
}

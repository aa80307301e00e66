/*
 * Builds three small test images and six draw scenes that each paint a backdrop and then images,
 * shapes or text into a rectangle at the top-left of the draw buffer, and reads that buffer back
 * as a 1024 by 768 frame to crop, compare per colour channel and save as PNG files.
 * MakeSceneImages must run before any scene function, since the scenes draw the three image
 * globals, which stay NullObject until then. A frame with no pixels stands for a failed read-back,
 * and Crop and KeepFailureImages test for it.
 */
#include "tests/support/draw_scenes.h"
#include "platform/display.h"
#include "platform/images.h"
#include "tests/support/replay.h"
#include <algorithm>
#include <cstdlib>

namespace {

TImage gradient = NullObject; // 16 x 12, colours and an alpha ramp
TImage masked = NullObject;   // 9 x 9 ring on black, masked
TImage filtered = NullObject; // 8 x 8 checker, filtered

TImage MakeGradient() {
  std::vector<std::uint32_t> px(16 * 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Alpha starts at 40 and rises 16 per column, reaching 248 at x = 13 and held at 255 from x
      // = 14 (264 before the min); red and green stay below 256 on their own.
      const std::uint32_t a = std::uint32_t(std::min(255, 40 + x * 16));
      const std::uint32_t r = std::uint32_t(x * 16), g = std::uint32_t(y * 20), b = 200;
      px[size_t(y) * 16 + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  return ImageFromPixels(16, 12, px.data(), 0);
}

TImage MakeRing() {
  std::vector<std::uint32_t> px(9 * 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // Squared distance from the centre pixel (4, 4): (7, 4) gives 9 and lies on the ring, while
      // (6, 4) gives 4 and the corner (0, 0) gives 32, both off it.
      const int d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
      px[size_t(y) * 9 + x] = (d >= 6 && d <= 16) ? 0xFFFF8020u : 0xFF000000u;
    }
  return ImageFromPixels(9, 9, px.data(), ImageFlagMasked);
}

TImage MakeChecker() {
  std::vector<std::uint32_t> px(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[size_t(y) * 8 + x] = ((x / 2 + y / 2) % 2) ? 0xFFFFFFFFu : 0xFF2040A0u;
  return ImageFromPixels(8, 8, px.data(), ImageFlagsAuto);
}

// Leaves the blend solid, alpha at 1 and the colour white, so each scene sets its own blend
// afterwards.
void Backdrop(int x, int y, int w, int h) {
  SetDrawBlend(BlendSolid);
  SetDrawColor(60, 90, 120);
  SetDrawAlpha(1);
  RenderRect(x, y, w, h);
  SetDrawColor(255, 255, 255);
}

void BlendModes() {
  Backdrop(0, 0, 96, 32);
  const int modes[4] = {BlendSolid, BlendAlphaTest, BlendTranslucent, BlendAdditive};
  // The four modes sit in columns 22 pixels apart from x = 12, each with the tinted gradient at
  // three-quarter alpha above the ring at full colour and alpha.
  for (int i = 0; i < 4; ++i) {
    SetDrawBlend(modes[i]);
    SetDrawAlpha(0.75);
    SetDrawColor(255, 200, 160);
    RenderImage(gradient, 12 + i * 22, 10, 0);
    SetDrawColor(255, 255, 255);
    SetDrawAlpha(1);
    RenderImage(masked, 12 + i * 22, 24, 0);
  }
}

void Rotation() {
  Backdrop(0, 0, 96, 48);
  SetDrawBlend(BlendTranslucent);
  const double angles[3] = {30, 90, -45};
  for (int i = 0; i < 3; ++i) {
    SetDrawRotation(angles[i]);
    RenderImage(gradient, 16 + i * 30, 14, 0);
    // Only the checker is doubled; the rotation set above applies to both images of a column and
    // is reset to 0 after the loop.
    SetDrawScale(2, 2);
    RenderImage(filtered, 16 + i * 30, 36, 0);
    SetDrawScale(1, 1);
  }
  SetDrawRotation(0);
}

void NegativeScale() {
  Backdrop(0, 0, 96, 48);
  SetDrawBlend(BlendTranslucent);
  SetDrawScale(-1, 2);
  RenderImage(gradient, 14, 16, 0);
  SetDrawColor(250, 220, 40);
  RenderRect(60, 20, 20, 10); // mirrored up and to the left of (60, 20)
  SetDrawScale(1, 1);
  SetDrawColor(40, 240, 90);
  RenderEllipse(90, 46, -24, -16); // negative sizes: the same mirroring
  SetDrawColor(255, 255, 255);
}

void ClampedColour() {
  Backdrop(0, 0, 64, 32);
  SetDrawBlend(BlendTranslucent);
  SetDrawColor(300, -20, 128);
  SetDrawAlpha(2.8);
  RenderRect(4, 4, 24, 24);
  SetDrawColor(283, 283, 283);
  SetDrawAlpha(-1); // clamped to 0: nothing shows
  RenderRect(34, 4, 24, 24);
  SetDrawBlend(BlendAdditive);
  SetDrawAlpha(1.25);
  SetDrawColor(40, 300, 40);
  RenderEllipse(36, 8, 20, 16);
  SetDrawColor(255, 255, 255);
  SetDrawAlpha(1);
}

void Text() {
  Backdrop(0, 0, 160, 48);
  SetDrawBlend(BlendTranslucent);
  RenderText("Hi! 1-9 \xC4\xD6\xE5\xDF", 2, 2);
  SetDrawScale(2, 2);
  SetDrawColor(255, 255, 0);
  RenderText("TO 4", 2, 18);
  SetDrawScale(1, 1);
  SetDrawColor(255, 255, 255);
}

void LinesAndPoints() {
  Backdrop(0, 0, 64, 48);
  SetDrawBlend(BlendTranslucent);
  SetDrawColor(200, 200, 200);
  SetDrawAlpha(0.5);
  RenderLine(2, 2, 22, 42, 1);
  RenderLine(60, 4, 30, 10, 1);
  SetDrawAlpha(1);
  SetDrawColor(255, 255, 100);
  for (int i = 0; i < 10; ++i) RenderPoint(30 + i * 3, 30 + (i % 3));
  SetDrawColor(255, 255, 255);
}

} // namespace

void MakeSceneImages() {
  // Set before the three images are made, so it is in force when each of them is created.
  SetAutoCenterImages(1); // as the game loads its pictures
  gradient = MakeGradient();
  masked = MakeRing();
  filtered = MakeChecker();
}

const std::vector<DrawScene>& DrawScenes() {
  // Built once; the four numbers of each entry repeat the rectangle that the scene's Backdrop
  // paints.
  static const std::vector<DrawScene> scenes = {
      {"blend_modes", BlendModes, 0, 0, 96, 32},       {"rotation", Rotation, 0, 0, 96, 48},
      {"negative_scale", NegativeScale, 0, 0, 96, 48}, {"clamped_colour", ClampedColour, 0, 0, 64, 32},
      {"text", Text, 0, 0, 160, 48},                   {"lines_points", LinesAndPoints, 0, 0, 64, 48},
  };
  return scenes;
}

Frame ReadBackFrame() {
  Frame f;
  f.width = 1024;
  f.height = 768;
  f.pixels.assign(size_t(f.width) * f.height, 0);
  // A failed read keeps the size but empties the pixels, which is how callers tell the failure
  // apart.
  if (!ReadDrawBuffer(f.pixels.data(), f.width, f.height)) f.pixels.clear();
  return f;
}

Frame Crop(const Frame& frame, int x, int y, int width, int height) {
  Frame out;
  // No bounds are checked, so the rectangle must lie inside the frame; an empty frame gives an
  // empty result of size 0.
  if (frame.pixels.empty()) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      out.pixels[size_t(r) * width + c] = frame.pixels[size_t(y + r) * frame.width + x + c];
  return out;
}

FrameDifference CompareFrames(const Frame& a, const Frame& b, int tolerance) {
  FrameDifference d;
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
    d.differing = -1;
    return d;
  }
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int worst = 0;
    // Only the low three bytes are compared, so alpha never counts; 0xFF102030 against 0xFF10202A
    // differs by 6 in one channel, which a tolerance of 6 still accepts.
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255)));
    d.largest = std::max(d.largest, worst);
    if (worst > tolerance) ++d.differing;
  }
  return d;
}

void KeepFailureImages(const std::string& stem, const Frame& a, const Frame& b) {
  if (!a.pixels.empty()) WritePng(stem + "_expected.png", a.pixels.data(), a.width, a.height);
  if (!b.pixels.empty()) WritePng(stem + "_actual.png", b.pixels.data(), b.width, b.height);
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return;
  Frame diff = a;
  // The diff marks exact equality of the low three bytes, not the tolerance CompareFrames uses, so
  // pixels accepted there can still be marked here.
  for (size_t i = 0; i < a.pixels.size(); ++i)
    diff.pixels[i] = (a.pixels[i] & 0xFFFFFF) == (b.pixels[i] & 0xFFFFFF) ? 0xFF000000u : 0xFFFF0000u;
  WritePng(stem + "_diff.png", diff.pixels.data(), diff.width, diff.height);
}

// The display and the 2D drawing layer: the drawing state, the geometry of
// every drawing call, and the pacing of FlipBuffers. The pixels themselves
// are the renderer's business (renderer.h).
#include "platform/display.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/raster.h"
#include "platform/runtime.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr TRenderer SoftwareHandle = 1; // stands in for Direct3D 7
constexpr TRenderer OpenGLHandle = 2;

struct DrawingState {
  int r = 255, g = 255, b = 255;
  double alpha = 1;
  int blend = BlendAlphaTest;
  double rotation = 0;
  Turn turn;   // of `rotation`
  double scaleX = 1, scaleY = 1;
};

// FlipBuffers(-1) without vertical sync: 60 steps a second, 16 ms each and
// 17 ms on 40 of every 60, on the millisecond clock.
struct FlipSchedule {
  std::uint32_t due = 0;
  int step = 0;
};

struct DisplayState {
  TRenderer selected = NullObject;
  int defaultFlags = 0;
  bool open = false;
  int width = 0, height = 0;
  Renderer* renderer = nullptr;
  BackendWindow* window = nullptr;
  DrawingState draw;
  std::uint32_t clearColour = 0;
  bool vsync = false;
  FlipSchedule schedule;
  bool exitHandlerSet = false;
};
DisplayState display;

int StepLength(int step) { return step % 3 == 0 ? 16 : 17; }

std::uint32_t Now() { return CurrentBackend().clock->Milliseconds(); }

//---- opening -----------------------------------------------------------------

bool StartRenderer(Renderer* renderer, WindowKind kind) {
  BackendWindow* window = CurrentBackend().window;
  if (!renderer || !window || !window->Open(display.width, display.height, kind)) return false;
  if (!renderer->Start(window, display.width, display.height)) {
    window->Close();
    return false;
  }
  display.renderer = renderer;
  display.window = window;
  return true;
}

// The OpenGL renderer falls back to the software one where OpenGL cannot be
// had (the headless backend, a machine without a GL driver).
bool StartSelectedRenderer() {
  if (CurrentBackend().headless && !HeadlessDrawing())
    return StartRenderer(NullRenderer(), WindowKind::Software);
  if (display.selected == OpenGLHandle && StartRenderer(OpenGLRenderer(), WindowKind::OpenGL))
    return true;
  return StartRenderer(SoftwareRenderer(), WindowKind::Software);
}

// Vertical sync is used only when it proves to pace flips at 60 a second:
// three flips in a row of 16 ms (+-1) within one second of trying.
bool MeasureVsync() {
  if (CurrentBackend().headless || display.renderer->Kind() != WindowKind::OpenGL) return false;
  const std::uint32_t start = Now();
  int exact = 0;
  for (int flips = 0; flips < 90 && Now() - start < 1000; ++flips) {
    const std::uint32_t before = Now();
    display.renderer->Present(true);
    const std::uint32_t took = Now() - before;
    exact = (took >= 15 && took <= 17) ? exact + 1 : 0;
    if (exact == 3) return true;
    if (flips >= 10 && exact == 0 && took < 8) return false; // no sync at all
  }
  return false;
}

void ResetDrawingState() {
  display.draw = DrawingState{};
  display.clearColour = 0;
  ImagesSetAutoCenter(false);
}

//---- drawing helpers ---------------------------------------------------------

DrawParams CurrentParams() {
  const DrawingState& d = display.draw;
  DrawParams p;
  p.r = d.r;
  p.g = d.g;
  p.b = d.b;
  p.alpha = int(std::lround(d.alpha * 256));
  p.blend = d.blend;
  return p;
}

bool CanDraw() { return display.open && display.renderer; }

// The unit axes of the current rotation and scale.
void CurrentAxes(double& ux, double& uy, double& vx, double& vy) {
  const double c = display.draw.turn.c, s = display.draw.turn.s;
  ux = c * display.draw.scaleX;
  uy = s * display.draw.scaleX;
  vx = -s * display.draw.scaleY;
  vy = c * display.draw.scaleY;
}

// A width x height box whose corner (0, 0) goes to `corner`, stretched by
// (stretchU, stretchV) picture pixels along the current axes.
Placement PlaceBox(double cornerX, double cornerY, double stretchU, double stretchV, int width, int height) {
  double ux, uy, vx, vy;
  CurrentAxes(ux, uy, vx, vy);
  Placement p;
  p.originX = cornerX;
  p.originY = cornerY;
  p.axisUX = ux * stretchU;
  p.axisUY = uy * stretchU;
  p.axisVX = vx * stretchV;
  p.axisVY = vy * stretchV;
  p.width = width;
  p.height = height;
  return p;
}

bool IsFilteredDraw(const ImageData& image) {
  return (image.flags & ImageFlagFiltered) && !(image.flags & ImageFlagDynamic);
}

// Points and lines are not turned or scaled; they land on the pixel that
// holds the given point.
int PixelOf(double coordinate) { return int(std::floor(coordinate)); }

bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Keeps a line's walk to the screen: a line running far off screen is
// clipped first, so absurd coordinates cannot make the walk endless.
bool ClipLongLine(double& x1, double& y1, double& x2, double& y2) {
  const double limit = 4.0 * (display.width + display.height);
  if (std::fabs(x2 - x1) < limit && std::fabs(y2 - y1) < limit && std::fabs(x1) < limit &&
      std::fabs(y1) < limit)
    return true;
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 + 1, display.width + 1 - x1, y1 + 1, display.height + 1 - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = x1 + t0 * dx;
  y1 = y1 + t0 * dy;
  return true;
}

void Present(bool vsync) {
  if (CanDraw()) display.renderer->Present(vsync);
}

void StartFlipSchedule() { display.schedule = FlipSchedule{Now() + std::uint32_t(StepLength(0)), 1}; }

void PacedFlip() {
  if (display.vsync) return Present(true);
  FlipSchedule& s = display.schedule;
  const std::uint32_t now = Now();
  const std::int32_t wait = std::int32_t(s.due - now);
  if (wait >= 0) {
    if (wait > 0) CurrentBackend().clock->SleepMilliseconds(std::uint32_t(wait));
    Present(false);
    s.due += std::uint32_t(StepLength(s.step));
  } else {
    Present(false); // late: show at once and start the schedule again from now
    s.due = now + std::uint32_t(StepLength(s.step));
  }
  s.step = (s.step + 1) % 60;
}

} // namespace

//---- renderers and the display ----------------------------------------------

TRenderer GetDirect3D7Renderer() { return SoftwareHandle; }
TRenderer GetOpenGLRenderer() { return OpenGLHandle; }

void SelectRenderer(TRenderer renderer, int defaultFlags) {
  display.selected = renderer;
  display.defaultFlags = defaultFlags;
}

ObjectHandle OpenDisplay(int width, int height, int, int, int) {
  CloseDisplay();
  // A display that fails to open under the headless backend still paces
  // the game's flips: the game goes on as if it had opened, and must not
  // spin a core doing so.
  display.vsync = false;
  StartFlipSchedule();
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return NullObject;
  display.width = width;
  display.height = height;
  ResetDrawingState();
  if (!StartSelectedRenderer()) {
    // Keys come only through the window: a real run without one could
    // never be ended by the player, so it ends here. Tests run on without.
    if (!CurrentBackend().headless) {
      const std::string why = CurrentBackend().window ? CurrentBackend().window->WhyNotOpen() : std::string();
      EndProgramFailing("cannot open a display: " + (why.empty() ? std::string("unknown error") : why));
    }
    return NullObject;
  }
  display.open = true;
  display.renderer->Clear(display.clearColour);
  display.vsync = MeasureVsync();
  display.renderer->Clear(display.clearColour);
  StartFlipSchedule(); // anew: measuring vertical sync took time
  CurrentBackend().events->DropPendingKeys();
  InputClearAll();
  InputSetCounting(true);
  display.window->CenterMousePointer();
  if (!display.exitHandlerSet) {
    display.exitHandlerSet = true;
    AtProgramExit(CloseDisplay);
  }
  return 1;
}

void CloseDisplay() {
  if (!display.open) return;
  InputSetCounting(false);
  CurrentBackend().events->DropPendingKeys();
  InputClearAll();
  display.renderer->Stop();
  display.window->Close();
  display.open = false;
  display.renderer = nullptr;
  display.window = nullptr;
  display.vsync = false;
}

void FlipBuffers(int sync) {
  if (sync < 0) PacedFlip();
  else Present(sync > 0);
  CurrentBackend().events->FrameShown();
}

void ClearDrawBuffer() {
  if (CanDraw()) display.renderer->Clear(display.clearColour);
}

void ConcealMousePointer() {
  if (display.open) display.window->HideMousePointer();
}

void SetAutoCenterImages(int on) { ImagesSetAutoCenter(on != 0); }

//---- drawing state -----------------------------------------------------------

void SetDrawColor(int r, int g, int b) {
  display.draw.r = std::clamp(r, 0, 255);
  display.draw.g = std::clamp(g, 0, 255);
  display.draw.b = std::clamp(b, 0, 255);
}

void SetDrawAlpha(double a) { display.draw.alpha = a >= 1 ? 1.0 : (a > 0 ? a : 0.0); }
void SetDrawBlend(int mode) { display.draw.blend = mode; }
// Games set the rotation before every call, mostly to the same value.
void SetDrawRotation(double degrees) {
  if (degrees == display.draw.rotation) return;
  display.draw.rotation = degrees;
  display.draw.turn = TurnOf(degrees);
}

void SetDrawScale(double sx, double sy) {
  display.draw.scaleX = sx;
  display.draw.scaleY = sy;
}

//---- drawing -----------------------------------------------------------------

void RenderImage(TImage image, double x, double y, int frame) {
  const ImageData* data = GetImageData(image);
  if (!CanDraw() || !data || frame != 0) return;
  const DrawingState& d = display.draw;
  const Placement p = PlacePicture(*data, x, y, d.turn, d.scaleX, d.scaleY);
  display.renderer->DrawImage(*data, p, IsFilteredDraw(*data), CurrentParams());
}

namespace {

// Narrows [lo, hi] to the glyph numbers i whose cell, spanning
// [start + step * i + low, start + step * i + high] along one screen axis,
// reaches [-1, size + 1] on it. Only pixels whose centres lie in a cell are
// drawn, so a cell outside that band draws nothing. False when the numbers
// overflow: nothing is narrowed then.
bool NarrowToScreenAxis(double start, double step, double low, double high, double size, double& lo,
                        double& hi) {
  const double from = -1 - start - high; // the cell's far end is past -1
  const double to = size + 1 - start - low; // its near end is before size + 1
  if (std::isnan(from) || std::isnan(to)) return false;
  if (step == 0) {
    if (from > 0 || to < 0) hi = lo - 1;
    return true;
  }
  const double a = (step > 0 ? from : to) / step, b = (step > 0 ? to : from) / step;
  if (std::isnan(a) || std::isnan(b)) return false;
  lo = std::max(lo, a);
  hi = std::min(hi, b);
  return true;
}

// The run [first, last) of a line of `count` glyphs placed at (x, y) that may
// reach the screen: a name of millions of characters costs what its visible
// part costs. The cells lie along a straight line, so the run is found from
// the placement alone.
void GlyphsOnScreen(double x, double y, size_t count, size_t& first, size_t& last) {
  first = 0;
  last = count;
  double ux, uy, vx, vy;
  CurrentAxes(ux, uy, vx, vy);
  const double w = FontAdvance, h = FontCellHeight;
  const double lowX = std::min(0.0, w * ux) + std::min(0.0, h * vx);
  const double highX = std::max(0.0, w * ux) + std::max(0.0, h * vx);
  const double lowY = std::min(0.0, w * uy) + std::min(0.0, h * vy);
  const double highY = std::max(0.0, w * uy) + std::max(0.0, h * vy);
  double lo = 0, hi = double(count);
  if (!NarrowToScreenAxis(x, ux * FontAdvance, lowX, highX, display.width, lo, hi) ||
      !NarrowToScreenAxis(y, uy * FontAdvance, lowY, highY, display.height, lo, hi))
    return;
  if (!(lo <= hi)) {
    last = 0;
    return;
  }
  // One glyph more on each side absorbs the rounding of the cells' corners.
  first = lo >= 1 ? size_t(std::floor(lo)) - 1 : 0;
  last = hi + 2 < double(count) ? size_t(std::floor(hi)) + 2 : count;
}

} // namespace

void RenderText(const String& text, double x, double y) {
  if (!CanDraw()) return;
  const DrawParams params = CurrentParams();
  size_t first = 0, last = 0;
  GlyphsOnScreen(x, y, text.size(), first, last);
  for (size_t i = first; i < last; ++i) {
    const ImageData* glyph = BuiltInGlyph(static_cast<unsigned char>(text[i]));
    if (!glyph) continue;
    Placement p = PlaceBox(x, y, 1, 1, glyph->width, glyph->height);
    p.originX += p.axisUX * double(FontAdvance) * double(i);
    p.originY += p.axisUY * double(FontAdvance) * double(i);
    display.renderer->DrawImage(*glyph, p, false, params);
  }
}

void RenderRect(double x, double y, double w, double h) {
  if (CanDraw()) display.renderer->FillBox(PlaceBox(x, y, w, h, 1, 1), false, CurrentParams());
}

void RenderEllipse(double x, double y, double w, double h) {
  if (CanDraw()) display.renderer->FillBox(PlaceBox(x, y, w, h, 1, 1), true, CurrentParams());
}

void RenderLine(double x1, double y1, double x2, double y2, int includeEndPoint) {
  if (!CanDraw() || !Finite(x1, y1, x2, y2) || !ClipLongLine(x1, y1, x2, y2)) return;
  display.renderer->DrawLine(PixelOf(x1), PixelOf(y1), PixelOf(x2), PixelOf(y2), includeEndPoint != 0,
                             CurrentParams());
}

void RenderPoint(double x, double y) {
  if (!CanDraw() || !Finite(x, y, 0, 0) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return;
  display.renderer->Plot(PixelOf(x), PixelOf(y), CurrentParams());
}

void CurrentDrawTransform(double& degrees, double& sx, double& sy) {
  degrees = display.draw.rotation;
  sx = display.draw.scaleX;
  sy = display.draw.scaleY;
}

void DisplayModuleInit() {
  CloseDisplay();
  const bool exitHandlerSet = display.exitHandlerSet; // registered once per process
  display = DisplayState{};
  display.exitHandlerSet = exitHandlerSet;
}

bool ReadDrawBuffer(std::uint32_t* pixels, int width, int height) {
  return CanDraw() && display.renderer->ReadBack(pixels, width, height);
}

bool ReadShownFrame(std::uint32_t* pixels, int width, int height) {
  return CanDraw() && display.renderer->ReadShown(pixels, width, height);
}

bool DisplayUsesOpenGL() { return CanDraw() && display.renderer->Kind() == WindowKind::OpenGL; }

// The worst-case frame of the game replayed as a draw list: background,
// terrain and foreground tiles, fog, 1000 explosion ellipses, a full-screen
// flash, 499 rain lines, the HUD and text. Replayed through
//   (a) our software renderer (the headless backend's renderer),
//   (b) SDL2's own software renderer with the same textures, colour and
//       alpha modulation, rotation and blend modes (ellipses as a scaled
//       circle texture, the best SDL offers),
//   (c) our OpenGL renderer (offscreen Mesa).
// A frame's cost is the CPU time of the whole process, every thread counted:
// a software OpenGL (Mesa's llvmpipe) draws on threads of its own, so the
// calling thread alone shows a small part of what a frame costs. An OpenGL
// frame ends with glFinish, so the drawing it queued is done, and paid for,
// inside the frame that queued it. Each frame is timed on its own: on a
// shared machine other work still slows some frames (caches, memory
// bandwidth), so the median frame is the figure compared with the targets,
// with the mean and the calling thread's median beside it.
//
// Where the frame goes: the frame is cut into consecutive spans (the clear,
// each run of drawing calls of one kind, the flip), each timed on the same
// whole-process clock and added to its kind, so the parts of every frame add
// up to that frame, and their means to the mean frame.
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "tests/bench/target.h"
#include "tools/command_line.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <string>
#include <vector>

namespace {

const char* const Usage = R"(usage: bench_renderer [FRAMES] [ours|sdl|gl]

Times the worst-case frame of the game, a fixed draw list, over FRAMES
frames (1 to 100000; default 60) after 3 to warm up, through our software
renderer (ours), SDL2's software renderer (sdl) and our OpenGL renderer on
SDL's offscreen driver (gl); naming one renderer times that one alone, for
profiling. Prints each renderer's median and mean frame in CPU time of the
whole process and where the mean frame goes; each figure that has a target
says "met" or "missed" beside it.

exit status:
  0  the frames were timed (a target missed or a renderer unavailable is in
     the report, not in the status)
  2  bad arguments; nothing was timed
)";

struct Picture {
  int width, height, flags;
  std::vector<std::uint32_t> pixels;
};

enum class Op { Image, Rect, Ellipse, Line, Text };

struct DrawOp {
  Op op;
  int picture = 0;
  double x = 0, y = 0, w = 0, h = 0, rotation = 0, sx = 1, sy = 1;
  int r = 255, g = 255, b = 255;
  double alpha = 1;
  int blend = BlendTranslucent;
  std::string text;
};

struct Lcg {
  std::uint32_t s = 12345;
  double Next(double n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / double(1 << 24) * n;
  }
};

Picture MakePicture(int w, int h, int flags, bool holes, std::uint32_t seed) {
  Picture p{w, h, flags, std::vector<std::uint32_t>(size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = std::uint32_t(x * 7 + y * 13) * 2654435761u ^ seed;
      std::uint32_t c = 0xFF000000u | (v & 0x7F7F7F) | 0x202020;
      if (holes && ((x / 16 + y / 16 + int(seed)) % 3 == 0)) c = 0xFF000000u; // mask colour
      p.pixels[size_t(y) * w + x] = c;
    }
  return p;
}

Picture MakeCircle(int size) {
  Picture p{size, size, ImageFlagMasked, std::vector<std::uint32_t>(size_t(size) * size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      p.pixels[size_t(y) * size + x] = dx * dx + dy * dy < size * size / 4.0 ? 0xFFFFFFFFu : 0u;
    }
  return p;
}

enum PictureIndex { Background, Terrain = 3, Foreground = 6, Fog = 9, Hud, Ship, Flyer, Portrait, Bubble, Circle, Count };

std::vector<Picture> MakePictures() {
  std::vector<Picture> p(Count);
  for (int i = 0; i < 3; ++i) {
    p[Background + i] = MakePicture(1024, 768, ImageFlagDynamic, false, 11 + i);
    p[Terrain + i] = MakePicture(1024, 768, ImageFlagMasked, true, 21 + i);
    p[Foreground + i] = MakePicture(1024, 768, ImageFlagMasked, true, 31 + i);
  }
  p[Fog] = MakePicture(1024, 768, ImageFlagDynamic, false, 41);
  p[Hud] = MakePicture(1024, 40, ImageFlagDynamic, false, 51);
  p[Ship] = MakePicture(64, 64, ImageFlagMasked, true, 61);
  p[Flyer] = MakePicture(64, 48, ImageFlagDynamic, false, 71);
  p[Portrait] = MakePicture(128, 128, ImageFlagMasked, false, 81);
  p[Bubble] = MakePicture(900, 100, ImageFlagDynamic, false, 91);
  p[Circle] = MakeCircle(64);
  return p;
}

DrawOp Image(int pic, double x, double y, double alpha = 1, double rot = 0, double sx = 1, double sy = 1) {
  DrawOp d{};
  d.op = Op::Image;
  d.picture = pic;
  d.x = x;
  d.y = y;
  d.alpha = alpha;
  d.rotation = rot;
  d.sx = sx;
  d.sy = sy;
  return d;
}

DrawOp Shape(Op op, double x, double y, double w, double h, int r, int g, int b, double alpha, int blend) {
  DrawOp d{};
  d.op = op;
  d.x = x; d.y = y; d.w = w; d.h = h;
  d.r = r; d.g = g; d.b = b;
  d.alpha = alpha;
  d.blend = blend;
  return d;
}

DrawOp Text(const std::string& s, double x, double y, double scale, int r, int g, int b) {
  DrawOp d{};
  d.op = Op::Text;
  d.text = s;
  d.x = x; d.y = y; d.sx = d.sy = scale;
  d.r = r; d.g = g; d.b = b;
  return d;
}

std::vector<DrawOp> WorstCaseFrame() {
  Lcg rnd;
  std::vector<DrawOp> ops;
  for (int i = 0; i < 3; ++i) { // background, scrolled and slightly scaled
    DrawOp d = Image(Background + i, 300 + i * 1024, 384, 1, 0, 1.003, 1.003);
    d.r = 200; d.g = 190; d.b = 170;
    ops.push_back(d);
  }
  for (int i = 0; i < 3; ++i) ops.push_back(Image(Terrain + i, 200 + i * 1024, 400));
  ops.push_back(Image(Ship, 512, 384, 1, 12, 1, 1));
  for (int i = 0; i < 8; ++i) ops.push_back(Image(Flyer, 100 + i * 110, 200 + i * 30, 1, i * 20, 1, 1));
  for (int i = 0; i < 3; ++i) ops.push_back(Image(Foreground + i, 700 + i * 1024, 420));
  ops.push_back(Image(Fog, 512, 384, 0.5));
  for (int i = 0; i < 1000; ++i) {
    const double size = 4 + rnd.Next(40);
    ops.push_back(Shape(Op::Ellipse, 312 + rnd.Next(400) - size / 2, 184 + rnd.Next(400) - size / 2, size, size,
                        255, int(100 + rnd.Next(155)), int(rnd.Next(80)), 0.3 + rnd.Next(0.7),
                        i % 2 ? BlendAdditive : BlendTranslucent));
  }
  ops.push_back(Shape(Op::Rect, 0, 0, 1024, 768, 255, 255, 255, 0.6, BlendTranslucent)); // the flash
  ops.push_back(Shape(Op::Rect, 0, 0, 1024, 768, 20, 20, 100, 0.1, BlendTranslucent));   // rain tint
  for (int i = 0; i < 499; ++i) {
    const double x = rnd.Next(1024), y = rnd.Next(900) - 200;
    ops.push_back(Shape(Op::Line, x, y, 20, 170, 200, 200, 200, rnd.Next(0.5), BlendTranslucent));
  }
  ops.push_back(Image(Hud, 512, 20));
  ops.push_back(Shape(Op::Rect, 254, 10, 202, 23, 35, 220, 0, 1, BlendTranslucent));
  ops.push_back(Text("FROM", 620, 8, 2, 255, 255, 0));
  ops.push_back(Text("4", 700, 9, 2, 255, 255, 0));
  ops.push_back(Text("123456", 895, 9, 2, 100, 255, 100));
  ops.push_back(Text("9", 80, 9, 2, 0, 0, 255));
  ops.push_back(Image(Portrait, 940, 680));
  ops.push_back(Image(Bubble, 440, 740));
  ops.push_back(Text(std::string(80, 'x').replace(0, 30, "Bring the crate to platform 3!"), 80, 732, 1, 255, 255, 255));
  return ops;
}

//---- timing -------------------------------------------------------------------

// Every thread of the process, the driver's included; nanoseconds, unlike
// getrusage's microseconds, so that short spans of a frame still count.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The parts a frame is cut into: the clear, one per kind of drawing call (in
// the order of Op) and the flip.
enum Part { PartClear, PartPictures, PartRectangles, PartEllipses, PartLines, PartText, PartFlip, PartCount };
const char* const PartNames[PartCount] = {"clear", "pictures", "rectangles", "ellipses", "lines", "text", "flip"};

Part PartOf(Op op) { return Part(int(op) + 1); }

// One frame's whole-process CPU in consecutive spans: End(part) gives the time
// since the last span ended to `part`, so a frame's parts add up to the frame.
class FrameSplit {
 public:
  FrameSplit() : thread0_(ThreadCpuSeconds()), start_(ProcessCpuSeconds()), last_(start_) {}
  void End(Part part) {
    const double now = ProcessCpuSeconds();
    spent_[part] += now - last_;
    last_ = now;
  }
  void Call(Part part) { ++calls_[part]; }
  double Total() const { return last_ - start_; }
  double Thread() const { return ThreadCpuSeconds() - thread0_; }
  double Spent(int part) const { return spent_[part]; }
  int Calls(int part) const { return calls_[part]; }

 private:
  double thread0_, start_, last_;
  double spent_[PartCount] = {};
  int calls_[PartCount] = {};
};

struct Cost {
  double median = 0, mean = 0; // seconds per frame
};

Cost Summary(std::vector<double> t) {
  Cost c;
  c.mean = std::accumulate(t.begin(), t.end(), 0.0) / double(t.size());
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  c.median = t[t.size() / 2];
  return c;
}

struct Timing {
  bool measured = false;
  Cost process, thread;
  double partMean[PartCount] = {}; // seconds per frame, adding up to process.mean
  int calls[PartCount] = {};       // per frame
};

template <typename FrameFn>
Timing TimeFrames(int frames, FrameFn frame) {
  std::vector<double> process, thread;
  Timing t;
  for (int i = 0; i < frames; ++i) {
    FrameSplit split;
    frame(split);
    process.push_back(split.Total());
    thread.push_back(split.Thread());
    for (int p = 0; p < PartCount; ++p) {
      t.partMean[p] += split.Spent(p) / frames;
      t.calls[p] = split.Calls(p);
    }
  }
  t.measured = true;
  t.process = Summary(process);
  t.thread = Summary(thread);
  return t;
}

// Replays `ops` through `draw`, ending a span of `split` wherever the kind of
// call changes, and at the end; `endRun` runs at the end of each run of calls
// of one kind, inside its span.
template <typename DrawFn, typename EndFn>
void ReplaySplit(const std::vector<DrawOp>& ops, FrameSplit& split, DrawFn draw, EndFn endRun) {
  for (size_t i = 0; i < ops.size(); ++i) {
    draw(ops[i]);
    split.Call(PartOf(ops[i].op));
    if (i + 1 == ops.size() || ops[i + 1].op != ops[i].op) {
      endRun();
      split.End(PartOf(ops[i].op));
    }
  }
}

void Nothing() {}

//---- (a) and (c): through our drawing layer ---------------------------------

void DrawOurs(const DrawOp& d, const std::vector<TImage>& images) {
  SetDrawColor(d.r, d.g, d.b);
  SetDrawAlpha(d.alpha);
  SetDrawBlend(d.blend);
  SetDrawRotation(d.rotation);
  SetDrawScale(d.sx, d.sy);
  switch (d.op) {
    case Op::Image: RenderImage(images[size_t(d.picture)], d.x, d.y, 0); break;
    case Op::Rect: RenderRect(d.x, d.y, d.w, d.h); break;
    case Op::Ellipse: RenderEllipse(d.x, d.y, d.w, d.h); break;
    case Op::Line: RenderLine(d.x, d.y, d.x + d.w, d.y + d.h, 1); break;
    case Op::Text: RenderText(d.text, d.x, d.y); break;
  }
}

std::vector<TImage> LoadOurs(const std::vector<Picture>& pictures) {
  SetAutoCenterImages(1);
  std::vector<TImage> images;
  for (const Picture& p : pictures) images.push_back(ImageFromPixels(p.width, p.height, p.pixels.data(), p.flags));
  return images;
}

Timing TimeSoftware(const std::vector<DrawOp>& ops, const std::vector<Picture>& pictures, int frames) {
  UseHeadlessBackend();
  ModuleInit();
  SelectRenderer(GetDirect3D7Renderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  const std::vector<TImage> images = LoadOurs(pictures);
  const auto frame = [&](FrameSplit& split) {
    ClearDrawBuffer();
    split.End(PartClear);
    ReplaySplit(ops, split, [&](const DrawOp& d) { DrawOurs(d, images); }, Nothing);
  };
  TimeFrames(3, frame); // warm up
  const Timing t = TimeFrames(frames, frame);
  CloseDisplay();
  return t;
}

// OpenGL queues the drawing and Mesa does it at the flip, so the timed frames
// put nearly all of it there. A second set of frames calls glFinish after
// every run of calls of one kind as well, so each kind's drawing is done in
// its own part; those frames cost more than the real ones (each finish ends
// a pass over the frame), which the report says.
struct OpenGLTimings {
  Timing frames, finishedRuns;
};

OpenGLTimings TimeOpenGL(const std::vector<DrawOp>& ops, const std::vector<Picture>& pictures, int frames) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  UseSdlBackend();
  ModuleInit();
  SelectRenderer(GetOpenGLRenderer(), 2);
  OpenDisplay(1024, 768, 32, 60, 0);
  using FinishFn = void (*)();
  const auto finish = DisplayUsesOpenGL() ? reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish")) : nullptr;
  if (!finish) {
    CloseDisplay();
    return OpenGLTimings{};
  }
  const std::vector<TImage> images = LoadOurs(pictures);
  const auto frame = [&](FrameSplit& split, void (*endRun)()) {
    ClearDrawBuffer();
    split.End(PartClear);
    ReplaySplit(ops, split, [&](const DrawOp& d) { DrawOurs(d, images); }, endRun);
    FlipBuffers(0);
    finish();
    split.End(PartFlip);
  };
  const auto real = [&](FrameSplit& split) { frame(split, Nothing); };
  const auto finishedRuns = [&](FrameSplit& split) { frame(split, finish); };
  TimeFrames(3, real);
  OpenGLTimings t;
  t.frames = TimeFrames(frames, real);
  t.finishedRuns = TimeFrames(frames, finishedRuns);
  CloseDisplay();
  return t;
}

//---- (b): SDL2's software renderer ------------------------------------------

SDL_BlendMode SdlBlend(int blend) {
  if (blend == BlendAdditive) return SDL_BLENDMODE_ADD;
  if (blend == BlendSolid) return SDL_BLENDMODE_NONE;
  return SDL_BLENDMODE_BLEND;
}

struct SdlScene {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::vector<SDL_Texture*> textures;
  std::vector<Picture> const* pictures = nullptr;
  SDL_Texture* font = nullptr;
};

SDL_Texture* SdlTexture(SDL_Renderer* r, const Picture& p) {
  std::vector<std::uint32_t> px = p.pixels;
  if (p.flags & ImageFlagMasked)
    for (std::uint32_t& c : px)
      if ((c & 0xFFFFFF) == 0) c = 0;
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
  SDL_UpdateTexture(t, nullptr, px.data(), p.width * 4);
  return t;
}

void SdlImage(SdlScene& s, SDL_Texture* t, int w, int h, const DrawOp& d) {
  SDL_SetTextureColorMod(t, Uint8(d.r), Uint8(d.g), Uint8(d.b));
  SDL_SetTextureAlphaMod(t, Uint8(std::lround(d.alpha * 255)));
  SDL_SetTextureBlendMode(t, SdlBlend(d.blend));
  const float dw = float(w * std::fabs(d.sx)), dh = float(h * std::fabs(d.sy));
  const SDL_FRect dst{float(d.x) - dw / 2, float(d.y) - dh / 2, dw, dh};
  const int flip = (d.sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.sy < 0 ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(s.renderer, t, nullptr, &dst, d.rotation, nullptr, SDL_RendererFlip(flip));
}

void DrawSdl(SdlScene& s, const DrawOp& d) {
  const std::vector<Picture>& pictures = *s.pictures;
  switch (d.op) {
    case Op::Image:
      SdlImage(s, s.textures[size_t(d.picture)], pictures[size_t(d.picture)].width,
               pictures[size_t(d.picture)].height, d);
      break;
    case Op::Ellipse: {
      DrawOp c = d;
      c.x = d.x + d.w / 2;
      c.y = d.y + d.h / 2;
      c.sx = d.w / 64;
      c.sy = d.h / 64;
      SdlImage(s, s.textures[Circle], 64, 64, c);
      break;
    }
    case Op::Rect:
    case Op::Line: {
      SDL_SetRenderDrawBlendMode(s.renderer, SdlBlend(d.blend));
      SDL_SetRenderDrawColor(s.renderer, Uint8(d.r), Uint8(d.g), Uint8(d.b), Uint8(std::lround(d.alpha * 255)));
      if (d.op == Op::Rect) {
        const SDL_FRect r{float(d.x), float(d.y), float(d.w), float(d.h)};
        SDL_RenderFillRectF(s.renderer, &r);
      } else {
        SDL_RenderDrawLineF(s.renderer, float(d.x), float(d.y), float(d.x + d.w), float(d.y + d.h));
      }
      break;
    }
    case Op::Text:
      SDL_SetTextureColorMod(s.font, Uint8(d.r), Uint8(d.g), Uint8(d.b));
      SDL_SetTextureBlendMode(s.font, SDL_BLENDMODE_BLEND);
      for (size_t i = 0; i < d.text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(d.text[i]);
        const SDL_Rect src{c * 8, 0, 8, 14};
        const SDL_FRect dst{float(d.x + i * 8 * d.sx), float(d.y), float(8 * d.sx), float(14 * d.sy)};
        SDL_RenderCopyF(s.renderer, s.font, &src, &dst);
      }
      break;
  }
}

Timing TimeSdl(const std::vector<DrawOp>& ops, const std::vector<Picture>& pictures, int frames) {
  SdlScene s;
  s.pictures = &pictures;
  s.target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
  s.renderer = SDL_CreateSoftwareRenderer(s.target);
  if (!s.renderer) return Timing{};
  for (const Picture& p : pictures) s.textures.push_back(SdlTexture(s.renderer, p));
  s.font = SdlTexture(s.renderer, MakePicture(256 * 8, 14, ImageFlagMasked, true, 99));
  const auto frame = [&](FrameSplit& split) {
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    split.End(PartClear);
    ReplaySplit(ops, split, [&](const DrawOp& d) { DrawSdl(s, d); }, Nothing);
    SDL_RenderFlush(s.renderer);
    split.End(PartFlip);
  };
  TimeFrames(3, frame);
  const Timing t = TimeFrames(frames, frame);
  for (SDL_Texture* texture : s.textures) SDL_DestroyTexture(texture);
  SDL_DestroyTexture(s.font);
  SDL_DestroyRenderer(s.renderer);
  SDL_FreeSurface(s.target);
  return t;
}

//---- the report -----------------------------------------------------------------

// The parts of the mean frame; they add up to it.
void ReportParts(const Timing& t, int indent, const char* clearName, const char* flipName, const char* sumNote) {
  double sum = 0;
  for (int p = 0; p < PartCount; ++p) {
    if (t.partMean[p] == 0 && t.calls[p] == 0) continue;
    sum += t.partMean[p];
    const std::string name = p == PartFlip ? flipName : p == PartClear ? clearName : PartNames[p];
    if (t.calls[p] > 0)
      std::printf("%*s%-40s %8.3f ms  (%d calls)\n", indent, "", name.c_str(), t.partMean[p] * 1e3, t.calls[p]);
    else
      std::printf("%*s%-40s %8.3f ms\n", indent, "", name.c_str(), t.partMean[p] * 1e3);
  }
  std::printf("%*s%-40s %8.3f ms  (%s)\n", indent, "", "all parts", sum * 1e3, sumNote);
}

// The headline: the median whole-process frame, judged against `limit`
// seconds when `condition` names a target (a renderer that could not be
// timed misses it); then where the mean frame goes.
void Report(const char* what, const Timing& t, const char* clearName, const char* flipName, const char* condition,
            double limit) {
  const std::string verdict = *condition ? "  " + TargetVerdict(condition, t.measured && t.process.median < limit) : "";
  if (!t.measured) {
    std::printf("%-28s unavailable%s\n", what, verdict.c_str());
    return;
  }
  std::printf("%-28s %8.3f ms/frame %7.1f fps  (mean %.3f ms; calling thread %.3f ms)%s\n", what,
              t.process.median * 1e3, 1.0 / t.process.median, t.process.mean * 1e3, t.thread.median * 1e3,
              verdict.c_str());
  ReportParts(t, 4, clearName, flipName, "the mean frame");
}

} // namespace

int main(int argc, char** argv) {
  CommandLine line("bench_renderer", Usage);
  int status = 0;
  if (!line.Parse(argc, argv, &status)) return status;
  const std::vector<std::string>& args = line.Positional();
  if (args.size() > 2) return line.UsageError("unexpected argument " + args[2]);
  int frames = 60;
  if (args.size() > 0) {
    const std::string wrong = ReadInteger(args[0], 1, 100000, &frames);
    if (!wrong.empty()) return line.UsageError("FRAMES " + args[0] + ": " + wrong);
  }
  const std::string only = args.size() > 1 ? args[1] : "";
  if (!only.empty() && only != "ours" && only != "sdl" && only != "gl")
    return line.UsageError("unknown renderer " + only + ": expected ours, sdl or gl");
  const bool all = only.empty();
  const std::vector<Picture> pictures = MakePictures();
  const std::vector<DrawOp> ops = WorstCaseFrame();
  const Timing ours = all || only == "ours" ? TimeSoftware(ops, pictures, frames) : Timing{};
  const Timing sdl = all || only == "sdl" ? TimeSdl(ops, pictures, frames) : Timing{};
  const OpenGLTimings gl = all || only == "gl" ? TimeOpenGL(ops, pictures, frames) : OpenGLTimings{};
  std::printf("worst-case frame: %zu drawing calls, %d frames each\n", ops.size(), frames);
  std::printf("CPU per frame of the whole process, every thread: the median frame, then where the mean frame goes\n");
  if (all || only == "ours")
    Report("(a) our software renderer", ours, "clear (each row when first drawn on)", "flip",
           "median frame under 4 ms", 4e-3);
  if (all || only == "sdl") Report("(b) SDL2 software renderer", sdl, "clear", "SDL_RenderFlush", "", 0);
  if (all || only == "gl")
    Report("(c) our OpenGL renderer", gl.frames, "clear", "flip and glFinish (the queued drawing)",
           "median frame under 1 ms", 1e-3);
  if (gl.frames.measured) {
    std::printf("    the same frames with glFinish after every run of calls of one kind, "
                "each kind's drawing in its part:\n");
    char note[96];
    std::snprintf(note, sizeof note, "%.3f ms more than the mean frame: what the extra glFinish calls cost",
                  (gl.finishedRuns.process.mean - gl.frames.process.mean) * 1e3);
    ReportParts(gl.finishedRuns, 6, "clear", "flip and glFinish", note);
  }
  if (all) {
    const bool both = ours.measured && sdl.measured;
    const double ratio = both ? sdl.process.median / ours.process.median : 0;
    std::printf("(a) is %.2fx as fast as (b), median frames  %s\n", ratio,
                TargetVerdict("at least 1.5x", both && ratio >= 1.5).c_str());
  }
  return 0;
}

/* The play benchmark's frame probe: loaded with LD_PRELOAD into a real
 * program, it notes the time of every frame the program hands to SDL to show,
 * so frames a second and frame intervals can be measured from outside a
 * program that takes no options. It is an instrument of the benchmark only;
 * the game knows nothing of it.
 *
 *   CF_FRAME_LOG=path         where the times go (nothing is recorded without it)
 *   CF_FRAME_EXEC_REALTIME=s  the wall-clock time the program was started, in
 *                             seconds with a fraction (bash's $EPOCHREALTIME just
 *                             before exec), so the log can tell launch times
 *
 * The log is text, one record a line, times in microseconds of CLOCK_MONOTONIC:
 *   clock <realtime us> <monotonic us>   the two clocks read together at load
 *   exec <monotonic us>                  the start of the program, if given
 *   title <monotonic us> <present no.>   the first frame that is not black
 *   <monotonic us>                       one per present, in order
 * A present's time is taken when SDL's call returns: the frame has then gone
 * to the screen.
 * Lines are written at least every quarter second and at exit, so a program
 * that is killed loses only its last moments.
 *
 * The first frames a program shows are black (the window cleared, the display
 * timing measured); the first one with picture in it is the finished title
 * screen. Until that frame is found, each present reads a few pixels of the
 * frame about to be shown; after it, a present costs only a clock read. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* GL names used to read the back buffer; no GL header is needed for them. */
#define PROBE_GL_BACK 0x0405
#define PROBE_GL_READ_BUFFER 0x0C02
#define PROBE_GL_RGBA 0x1908
#define PROBE_GL_UNSIGNED_BYTE 0x1401
#define PROBE_GL_READ_FRAMEBUFFER 0x8CA8
#define PROBE_GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#define PROBE_GL_PACK_ALIGNMENT 0x0D05

enum { kPending = 64 * 1024 };

static struct {
  int fd;                 /* -1: not recording */
  char pending[kPending]; /* lines not yet written */
  size_t used;
  uint64_t lastFlush;
  long presents;
  int titleSeen;
} probe = {-1, {0}, 0, 0, 0, 0};

static uint64_t ClockUs(clockid_t id) {
  struct timespec t;
  clock_gettime(id, &t);
  return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

static void Flush(void) {
  size_t done = 0;
  while (done < probe.used) {
    const ssize_t n = write(probe.fd, probe.pending + done, probe.used - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  probe.used = 0;
}

static void Append(const char* line) {
  const size_t n = strlen(line);
  if (probe.used + n > kPending) Flush();
  memcpy(probe.pending + probe.used, line, n);
  probe.used += n;
}

__attribute__((constructor)) static void ProbeStart(void) {
  const char* path = getenv("CF_FRAME_LOG");
  if (!path || !*path) return;
  probe.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (probe.fd < 0) return;
  const uint64_t real = ClockUs(CLOCK_REALTIME), mono = ClockUs(CLOCK_MONOTONIC);
  char line[96];
  snprintf(line, sizeof line, "clock %llu %llu\n", (unsigned long long)real, (unsigned long long)mono);
  Append(line);
  const char* exec = getenv("CF_FRAME_EXEC_REALTIME");
  if (exec && *exec) {
    const uint64_t execReal = (uint64_t)(strtod(exec, NULL) * 1e6);
    snprintf(line, sizeof line, "exec %llu\n", (unsigned long long)(mono - (real - execReal)));
    Append(line);
  }
  Flush();
  probe.lastFlush = mono;
}

__attribute__((destructor)) static void ProbeEnd(void) {
  if (probe.fd < 0) return;
  Flush();
  close(probe.fd);
  probe.fd = -1;
}

/* Whether any of five points around the frame's centre is not black. The
 * frame is letterboxed about the centre, so these lie inside the picture at
 * any window size. */
typedef int (*PixelAt)(void* source, int x, int y);

static int HasPicture(void* source, PixelAt pixelAt, int width, int height) {
  static const int dx[5] = {0, -160, 160, -160, 160}, dy[5] = {0, -120, -120, 120, 120};
  for (int i = 0; i < 5; ++i) {
    const int x = width / 2 + dx[i] * width / 1024, y = height / 2 + dy[i] * height / 768;
    if (x >= 0 && y >= 0 && x < width && y < height && pixelAt(source, x, y)) return 1;
  }
  return 0;
}

static void Record(int hasPicture) {
  const uint64_t now = ClockUs(CLOCK_MONOTONIC);
  char line[64];
  ++probe.presents;
  if (!probe.titleSeen && hasPicture) {
    probe.titleSeen = 1;
    snprintf(line, sizeof line, "title %llu %ld\n", (unsigned long long)now, probe.presents);
    Append(line);
  }
  snprintf(line, sizeof line, "%llu\n", (unsigned long long)now);
  Append(line);
  if (now - probe.lastFlush >= 250000) {
    Flush();
    probe.lastFlush = now;
  }
}

static void* Next(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

static void* Sdl(const char* name) {
  return dlsym(RTLD_DEFAULT, name);
}

/*---- SDL's window surface ----------------------------------------------------*/

static int SurfacePixel(void* source, int x, int y) {
  SDL_Surface* s = (SDL_Surface*)source;
  const Uint8* row = (const Uint8*)s->pixels + (size_t)y * (size_t)s->pitch;
  const int bytes = s->format->BytesPerPixel;
  Uint32 value = 0;
  memcpy(&value, row + (size_t)x * (size_t)bytes, bytes < 4 ? (size_t)bytes : 4u);
  return (value & ~s->format->Amask) != 0;
}

static int SurfaceHasPicture(SDL_Window* window) {
  SDL_Surface* (*getSurface)(SDL_Window*) = (SDL_Surface * (*)(SDL_Window*)) Sdl("SDL_GetWindowSurface");
  SDL_Surface* s = getSurface ? getSurface(window) : NULL;
  if (!s || !s->pixels) return 0;
  return HasPicture(s, SurfacePixel, s->w, s->h);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*next)(SDL_Window*);
  if (!next) next = (int (*)(SDL_Window*))Next("SDL_UpdateWindowSurface");
  const int picture = probe.fd >= 0 && !probe.titleSeen && SurfaceHasPicture(window);
  const int result = next(window);
  if (probe.fd >= 0) Record(picture);
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*next)(SDL_Window*, const SDL_Rect*, int);
  if (!next) next = (int (*)(SDL_Window*, const SDL_Rect*, int))Next("SDL_UpdateWindowSurfaceRects");
  const int picture = probe.fd >= 0 && !probe.titleSeen && SurfaceHasPicture(window);
  const int result = next(window, rects, count);
  if (probe.fd >= 0) Record(picture);
  return result;
}

/*---- SDL's renderer --------------------------------------------------------------*/

static int RendererPixel(void* source, int x, int y) {
  int (*readPixels)(SDL_Renderer*, const SDL_Rect*, Uint32, void*, int) =
      (int (*)(SDL_Renderer*, const SDL_Rect*, Uint32, void*, int))Sdl("SDL_RenderReadPixels");
  const SDL_Rect one = {x, y, 1, 1};
  Uint32 value = 0;
  if (!readPixels || readPixels((SDL_Renderer*)source, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) return 0;
  return (value & 0xFFFFFFu) != 0;
}

static int RendererHasPicture(SDL_Renderer* renderer) {
  int (*outputSize)(SDL_Renderer*, int*, int*) = (int (*)(SDL_Renderer*, int*, int*))Sdl("SDL_GetRendererOutputSize");
  void (*getViewport)(SDL_Renderer*, SDL_Rect*) = (void (*)(SDL_Renderer*, SDL_Rect*))Sdl("SDL_RenderGetViewport");
  void (*setViewport)(SDL_Renderer*, const SDL_Rect*) = (void (*)(SDL_Renderer*, const SDL_Rect*))Sdl("SDL_RenderSetViewport");
  void (*getScale)(SDL_Renderer*, float*, float*) = (void (*)(SDL_Renderer*, float*, float*))Sdl("SDL_RenderGetScale");
  int (*setScale)(SDL_Renderer*, float, float) = (int (*)(SDL_Renderer*, float, float))Sdl("SDL_RenderSetScale");
  int (*getLogical)(SDL_Renderer*, int*, int*) = (int (*)(SDL_Renderer*, int*, int*))Sdl("SDL_RenderGetLogicalSize");
  int (*setLogical)(SDL_Renderer*, int, int) = (int (*)(SDL_Renderer*, int, int))Sdl("SDL_RenderSetLogicalSize");
  int w = 0, h = 0, lw = 0, lh = 0;
  if (!outputSize || !getLogical || !setLogical || !getViewport || !setViewport || !getScale || !setScale ||
      outputSize(renderer, &w, &h) != 0)
    return 0;
  /* Read in window pixels: a logical size would map the points through the
   * letterbox; it is put back before the frame is shown. */
  SDL_Rect viewport;
  float sx = 1, sy = 1;
  getLogical(renderer, &lw, &lh);
  getViewport(renderer, &viewport);
  getScale(renderer, &sx, &sy);
  if (lw && lh) setLogical(renderer, 0, 0);
  setViewport(renderer, NULL);
  setScale(renderer, 1, 1);
  const int found = HasPicture(renderer, RendererPixel, w, h);
  if (lw && lh) {
    setLogical(renderer, lw, lh);
  } else {
    setScale(renderer, sx, sy);
    setViewport(renderer, &viewport);
  }
  return found;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*next)(SDL_Renderer*);
  if (!next) next = (void (*)(SDL_Renderer*))Next("SDL_RenderPresent");
  const int picture = probe.fd >= 0 && !probe.titleSeen && RendererHasPicture(renderer);
  next(renderer);
  if (probe.fd >= 0) Record(picture);
}

/*---- OpenGL through SDL -------------------------------------------------------------*/

typedef void (*GlGetIntegerv)(unsigned, int*);
typedef void (*GlBindFramebuffer)(unsigned, unsigned);
typedef void (*GlReadBuffer)(unsigned);
typedef void (*GlPixelStorei)(unsigned, int);
typedef void (*GlReadPixels)(int, int, int, int, unsigned, unsigned, void*);

static struct {
  GlReadPixels readPixels;
  int height;
} gl;

static int GlPixel(void* source, int x, int y) {
  (void)source;
  unsigned char rgba[4] = {0, 0, 0, 0};
  gl.readPixels(x, gl.height - 1 - y, 1, 1, PROBE_GL_RGBA, PROBE_GL_UNSIGNED_BYTE, rgba);
  return rgba[0] || rgba[1] || rgba[2];
}

/* Reads the default framebuffer's back buffer, whatever the program has bound,
 * and puts every binding it touched back. */
static int GlHasPicture(SDL_Window* window) {
  void* (*proc)(const char*) = (void* (*)(const char*))Sdl("SDL_GL_GetProcAddress");
  void (*drawableSize)(SDL_Window*, int*, int*) = (void (*)(SDL_Window*, int*, int*))Sdl("SDL_GL_GetDrawableSize");
  if (!proc || !drawableSize) return 0;
  GlGetIntegerv getIntegerv = (GlGetIntegerv)proc("glGetIntegerv");
  GlBindFramebuffer bindFramebuffer = (GlBindFramebuffer)proc("glBindFramebuffer");
  GlReadBuffer readBuffer = (GlReadBuffer)proc("glReadBuffer");
  GlPixelStorei pixelStorei = (GlPixelStorei)proc("glPixelStorei");
  gl.readPixels = (GlReadPixels)proc("glReadPixels");
  if (!getIntegerv || !readBuffer || !pixelStorei || !gl.readPixels) return 0;
  int w = 0, h = 0, readFramebuffer = 0, readBufferWas = 0, packAlignment = 4;
  drawableSize(window, &w, &h);
  gl.height = h;
  getIntegerv(PROBE_GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  if (readFramebuffer && bindFramebuffer) bindFramebuffer(PROBE_GL_READ_FRAMEBUFFER, 0);
  getIntegerv(PROBE_GL_READ_BUFFER, &readBufferWas);
  getIntegerv(PROBE_GL_PACK_ALIGNMENT, &packAlignment);
  readBuffer(PROBE_GL_BACK);
  pixelStorei(PROBE_GL_PACK_ALIGNMENT, 1);
  const int found = HasPicture(NULL, GlPixel, w, h);
  pixelStorei(PROBE_GL_PACK_ALIGNMENT, packAlignment);
  readBuffer((unsigned)readBufferWas);
  if (readFramebuffer && bindFramebuffer) bindFramebuffer(PROBE_GL_READ_FRAMEBUFFER, (unsigned)readFramebuffer);
  return found;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*next)(SDL_Window*);
  if (!next) next = (void (*)(SDL_Window*))Next("SDL_GL_SwapWindow");
  const int picture = probe.fd >= 0 && !probe.titleSeen && GlHasPicture(window);
  next(window);
  if (probe.fd >= 0) Record(picture);
}

// The SDL window: desktop full screen, with the 1024 x 768 picture letterboxed
// into whatever size the window really has, following every change of it.
//
// OpenGL frames go through a GL context (the GL renderer letterboxes them
// itself). Software frames take the cheapest of these ways to the screen
// that works here, tried in this order when the window opens:
// 1. an accelerated SDL renderer streaming a texture, only where the OpenGL
//    under it is a real GPU's (it scales the frame for free);
// 2. the window's own framebuffer (on X11, shared memory): when the window
//    is exactly the frame's size the renderer draws straight into it,
//    otherwise our scaler letterboxes the frame into it;
// 3. SDL's software renderer streaming a texture;
// 4. an accelerated SDL renderer whatever OpenGL is under it. A software
//    OpenGL (Mesa's llvmpipe and its kin) spends more on scaling one frame
//    than the game spends on drawing it, and costs memory and start-up time
//    besides, but it is better than no picture: SDL has no framebuffer for
//    some screens (a 30-bit X visual), and SDL's software renderer draws
//    into that same framebuffer.
// A window that has had a framebuffer or a renderer may refuse the other, so
// each way after a failed one gets a window made anew. Where the framebuffer
// is refused later (after a change of the window), the next ways are tried
// on a new window rather than leave the picture standing.
//
// Where no screen can be had at all (no X server, an unknown
// SDL_VIDEODRIVER, or only SDL's offscreen driver, which shows nothing, when
// nobody asked for it by name), Open fails and says why in one line: SDL
// tries only the displays that the environment names (see
// ChooseVideoDrivers), so no other library speaks up first, and the line
// names the display that did not answer.
#include "platform/sdl_window.h"
#include "platform/backend.h"
#include "platform/blend_scale.h"
#include "platform/x11_errors.h"
#include <SDL.h>
#include <glob.h>
#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Where a frame lands in a window of the given size: as large as fits, in
// the frame's own proportions, centred.
SDL_Rect Letterbox(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  SDL_Rect r{0, 0, windowWidth, windowHeight};
  if (std::int64_t(windowWidth) * frameHeight > std::int64_t(windowHeight) * frameWidth)
    r.w = int(std::int64_t(windowHeight) * frameWidth / frameHeight);
  else
    r.h = int(std::int64_t(windowWidth) * frameHeight / frameWidth);
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (windowWidth - r.w) / 2;
  r.y = (windowHeight - r.h) / 2;
  return r;
}

// Without a device node no GPU driver can be loaded, and asking OpenGL
// would only start the software one.
bool MayHaveGpu() {
  for (const char* pattern : {"/dev/dri/renderD*", "/dev/dri/card*", "/dev/nvidia[0-9]*"}) {
    glob_t found{};
    const bool any = glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    if (any) return true;
  }
  return false;
}

bool IsSoftwareGL(const char* name) {
  if (!name) return true;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR", "lavapipe"})
    if (std::strstr(name, soft)) return true;
  return false;
}

// The OpenGL behind the current context (an SDL renderer's, just made).
const char* CurrentGLRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned GlRenderer = 0x1F01;
  return getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
}

bool IsFramePixelFormat(const SDL_Surface* s) {
  return s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000u && s->format->Gmask == 0x0000FF00u &&
         s->format->Bmask == 0x000000FFu;
}

// The ways to the screen for software frames, in the order they are tried.
enum class Way { GpuTexture, Framebuffer, SoftwareTexture, AnyTexture, Count };

// Names SDL gives its drivers that show nothing.
bool ShowsNothing(const char* driver) {
  for (const char* blind : {"dummy", "offscreen", "evdev"})
    if (strcasecmp(driver, blind) == 0) return true;
  return false;
}

class SdlWindowImpl final : public BackendWindow {
 public:
  bool Open(int width, int height, WindowKind kind) override {
    Close();
    error_.clear();
    fellBack_ = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !StartVideo()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || LeavesNoScreen(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER)))
      return Fail(std::string("SDL found no screen, only its \"") + (driver ? driver : "?") +
                  "\" video driver, which shows nothing");
    width_ = width;
    height_ = height;
    XErrorTrap trap;
    const bool ok = kind == WindowKind::OpenGL ? OpenGL(trap) : OpenSoftware(trap);
    if (!ok) {
      if (error_.empty()) error_ = SDL_GetError();
      Close();
    }
    return ok;
  }

  std::string WhyNotOpen() const override { return error_; }

  void Close() override {
    DropWay();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    frame_.clear();
    frame_.shrink_to_fit();
  }

  bool IsOpen() const override { return window_ != nullptr; }

  void HideMousePointer() override { SDL_ShowCursor(SDL_DISABLE); }

  void CenterMousePointer() override {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_WarpMouseInWindow(window_, w / 2, h / 2);
  }

  std::uint32_t* FrameMemory() override {
    if (direct_) return static_cast<std::uint32_t*>(surface_->pixels);
    return frame_.empty() ? nullptr : frame_.data();
  }

  void PresentPixels(const std::uint32_t* pixels, int width, int height) override {
    if (!window_ || width != width_ || height != height_) return;
    if (renderer_) return PresentThroughTexture(pixels);
    if (way_ == Way::Framebuffer) PresentThroughSurface(pixels);
  }

  void SwapGL(bool vsync) override {
    if (!context_) return;
    const int interval = vsync ? 1 : 0;
    if (interval != swapInterval_) {
      SDL_GL_SetSwapInterval(interval);
      swapInterval_ = interval;
    }
    SDL_GL_SwapWindow(window_);
  }

  void* GetGLProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

 private:
  bool Fail(const std::string& why) {
    error_ = why.empty() ? "unknown error" : why;
    return false;
  }

  // Where SDL's video fails to start on the drivers chosen here, SDL's own
  // message names the drivers ("x11 not available"), not the display that
  // did not answer: the reason comes from the choice.
  bool StartVideo() {
    ScreenEnvironment env;
    env.requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    env.display = std::getenv("DISPLAY");
    env.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    env.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::vector<std::string> available;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) available.emplace_back(SDL_GetVideoDriver(i));
    const VideoDriverChoice choice = ChooseVideoDrivers(env, available);
    if (choice.steer && choice.drivers.empty()) return Fail(choice.whyNone);
    if (choice.steer) SDL_SetHint(SDL_HINT_VIDEODRIVER, choice.drivers.c_str());
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (choice.steer) SDL_ResetHint(SDL_HINT_VIDEODRIVER); // SDL_VIDEODRIVER reads as unset again
    return started || Fail(choice.steer ? choice.whyNone : SDL_GetError());
  }

  // Created at the desktop's size: where no window manager makes the window
  // full screen, it keeps the size it was made with, and SDL reports the
  // desktop's size for it all the same.
  bool CreateWindow(Uint32 extraFlags) {
    int w = width_, h = height_;
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      w = desktop.w;
      h = desktop.h;
    }
    window_ = SDL_CreateWindow("Cargo Flight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_FULLSCREEN_DESKTOP | extraFlags);
    return window_ != nullptr;
  }

  bool OpenSoftware(XErrorTrap& trap) {
    // Without this SDL itself would show the framebuffer through an
    // accelerated renderer, which is what the order of the ways avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    frame_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
    return TakeWayFrom(MayHaveGpu() ? Way::GpuTexture : Way::Framebuffer, trap);
  }

  // Takes the first way from `first` on that works, each on a window of its
  // own. The frame to show first is in frame_.
  bool TakeWayFrom(Way first, XErrorTrap& trap) {
    static const char* const names[] = {"GPU renderer", "window framebuffer", "SDL's software renderer",
                                        "accelerated renderer"};
    std::string why;
    for (int w = int(first); w < int(Way::Count); ++w) {
      if (!window_ && !CreateWindow(0)) return Fail(SDL_GetError());
      const Way way = Way(w);
      SDL_ClearError();
      const bool ok = way == Way::Framebuffer ? TakeSurface(frame_.data()) : MakeTexture(way);
      // An X error (a broken OpenGL under a renderer) fails the way even
      // where SDL made something.
      const bool xError = trap.Caught(window_);
      if (ok && !xError) {
        way_ = way;
        return true;
      }
      if (way != Way::GpuTexture) { // the GPU's absence says nothing
        const std::string error = xError ? std::string("X error") : std::string(SDL_GetError());
        why += std::string(why.empty() ? "" : "; ") + names[w] + ": " + (error.empty() ? "failed" : error);
      }
      if (direct_) {
        const auto* shown = static_cast<const std::uint32_t*>(surface_->pixels);
        frame_.assign(shown, shown + size_t(width_) * size_t(height_));
      }
      DropWay();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    return Fail("no way to show a picture in a window here (" + why + ")");
  }

  void DropWay() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    surface_ = nullptr;
    direct_ = generic_ = barsOwed_ = retake_ = false;
    way_ = Way::Count;
  }

  // A renderer streaming the frame as a texture: the GPU's (kept only where
  // it is a real GPU), SDL's software one, or any accelerated one.
  bool MakeTexture(Way way) {
    const Uint32 flags = way == Way::SoftwareTexture ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!renderer_) return false;
    if (way == Way::GpuTexture) {
      SDL_RendererInfo info{};
      const bool gpu = SDL_GetRendererInfo(renderer_, &info) == 0 && std::strncmp(info.name, "opengl", 6) == 0 &&
                       !IsSoftwareGL(CurrentGLRendererName());
      if (!gpu) return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    SDL_RenderSetLogicalSize(renderer_, width_, height_); // scales and letterboxes
    return texture_ != nullptr;
  }

  void PresentThroughTexture(const std::uint32_t* pixels) {
    SDL_UpdateTexture(texture_, nullptr, pixels, width_ * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // (Re)takes the window's framebuffer at the window's present size and
  // lays the frame out in it. `shown` is the frame to carry over (it may
  // live in the framebuffer being replaced). The frame stays in frame_ when
  // the framebuffer is refused.
  bool TakeSurface(const std::uint32_t* shown) {
    frame_.resize(size_t(width_) * size_t(height_), 0xFF000000u);
    if (shown && shown != frame_.data()) std::memcpy(frame_.data(), shown, frame_.size() * 4);
    retake_ = false;
    direct_ = false;
    surface_ = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface_) return false;
    generic_ = !IsFramePixelFormat(surface_);
    place_ = Letterbox(width_, height_, surface_->w, surface_->h);
    direct_ = !generic_ && surface_->w == width_ && surface_->h == height_ && surface_->pitch == width_ * 4;
    if (direct_) {
      std::memcpy(surface_->pixels, frame_.data(), frame_.size() * 4);
      frame_.clear();
      frame_.shrink_to_fit();
    } else if (!generic_) {
      scaler_.Prepare(width_, height_, place_.w, place_.h);
    }
    barsOwed_ = true;
    return true;
  }

  void PresentThroughSurface(const std::uint32_t* pixels) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (retake_ || !surface_ || w != surface_->w || h != surface_->h) {
      if (!TakeSurface(pixels) && (fellBack_ || !FallFromFramebuffer())) return;
      if (renderer_) return PresentThroughTexture(frame_.data());
      pixels = FrameMemory();
    }
    if (barsOwed_ && !direct_) SDL_FillRect(surface_, nullptr, 0);
    if (generic_) {
      SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width_, height_,
                                                              32, width_ * 4, SDL_PIXELFORMAT_ARGB8888);
      if (frame) {
        SDL_BlitScaled(frame, nullptr, surface_, &place_);
        SDL_FreeSurface(frame);
      }
    } else if (!direct_) {
      auto* out = static_cast<std::uint32_t*>(surface_->pixels);
      const int pitch = surface_->pitch / 4;
      scaler_.Scale(pixels, out + size_t(place_.y) * size_t(pitch) + size_t(place_.x), pitch);
    } else if (pixels != surface_->pixels) {
      std::memcpy(surface_->pixels, pixels, size_t(width_) * size_t(height_) * 4);
    }
    // The bars are sent once; after that only the picture changes.
    const int result = barsOwed_ ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &place_, 1);
    barsOwed_ = false;
    // SDL refuses a framebuffer it has dropped (the window changed): take
    // the new one at the next present.
    if (result != 0) retake_ = true;
  }

  // The framebuffer was refused after a change of the window (the frame is
  // in frame_): the ways after it, on a new window. Where none works either,
  // a plain window keeps the keys coming and the framebuffer is asked for
  // again at each present, as before.
  bool FallFromFramebuffer() {
    fellBack_ = true;
    XErrorTrap trap;
    DropWay();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (TakeWayFrom(Way::SoftwareTexture, trap)) return true;
    if (!window_) CreateWindow(0);
    way_ = Way::Framebuffer;
    retake_ = true;
    return false;
  }

  bool OpenGL(XErrorTrap& trap) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Loading the GL library is where a broken OpenGL shows: SDL tries a
    // context of its own there.
    if (!CreateWindow(SDL_WINDOW_OPENGL) || trap.Caught(window_)) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0 || trap.Caught(window_)) return false;
    swapInterval_ = -2; // unknown until the first swap
    return true;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Way way_ = Way::Count;           // how software frames reach the screen (Count: none yet)
  SDL_Surface* surface_ = nullptr; // the window's framebuffer, owned by SDL
  bool direct_ = false;            // the renderer draws straight into surface_
  bool generic_ = false;           // surface_ has another pixel format: SDL converts
  bool barsOwed_ = false;          // the whole surface, bars included, is still to be sent
  bool retake_ = false;            // surface_ was refused: take the window's framebuffer anew
  bool fellBack_ = false;          // the ways after the framebuffer were tried after it was refused
  SDL_Rect place_{};               // where the frame lands in surface_
  std::vector<std::uint32_t> frame_; // the frame, when it is not drawn into surface_
  FrameScaler scaler_;
  int width_ = 0, height_ = 0;
  int swapInterval_ = -2;
  std::string error_; // why the last Open failed
};

} // namespace

bool LeavesNoScreen(const char* driver, const char* requested) {
  if (!ShowsNothing(driver)) return false;
  const std::string asked = requested ? requested : "";
  // SDL tries the names of the list in turn, ignoring case.
  for (size_t from = 0; from <= asked.size();) {
    size_t to = asked.find(',', from);
    if (to == std::string::npos) to = asked.size();
    if (strcasecmp(asked.substr(from, to - from).c_str(), driver) == 0) return false;
    from = to + 1;
  }
  return true;
}

VideoDriverChoice ChooseVideoDrivers(const ScreenEnvironment& env, const std::vector<std::string>& available) {
  const auto set = [](const char* value) { return value && *value; };
  VideoDriverChoice choice;
  if (set(env.requested)) return choice;
  choice.steer = true;
  const auto has = [&](const char* name) {
    return std::any_of(available.begin(), available.end(),
                       [name](const std::string& d) { return strcasecmp(d.c_str(), name) == 0; });
  };
  const bool x11 = set(env.display), wayland = set(env.waylandDisplay);
  // The Wayland client library looks for a display that is not a path in
  // XDG_RUNTIME_DIR; without that folder it prints an error of its own.
  const bool waylandReachable =
      wayland && (env.waylandDisplay[0] == '/' || (env.runtimeDir && env.runtimeDir[0] == '/'));
  // A console driver (KMSDRM) would take the machine's own screen: a player
  // who named a display is not looking at that one.
  bool console = false;
  for (const std::string& driver : available) {
    if (ShowsNothing(driver.c_str())) continue;
    const char* name = driver.c_str();
    const bool isX11 = strcasecmp(name, "x11") == 0, isWayland = strcasecmp(name, "wayland") == 0;
    const bool take = isX11 ? x11 : isWayland ? waylandReachable : !x11 && !wayland;
    if (!take) continue;
    console = console || (!isX11 && !isWayland);
    choice.drivers += (choice.drivers.empty() ? "" : ",") + driver;
  }
  const auto why = [&choice](const std::string& part) {
    choice.whyNone += (choice.whyNone.empty() ? "" : "; ") + part;
  };
  const std::string display = x11 ? env.display : "", waylandDisplay = wayland ? env.waylandDisplay : "";
  if (x11 && has("x11")) why("no X server answers on " + display);
  else if (x11) why("SDL has no X11 driver to reach " + display);
  if (waylandReachable && has("wayland")) why("no Wayland compositor answers on " + waylandDisplay);
  else if (wayland && has("wayland"))
    why("no Wayland compositor can be reached on " + waylandDisplay + " without XDG_RUNTIME_DIR");
  else if (wayland) why("SDL has no Wayland driver to reach " + waylandDisplay);
  if (!x11 && !wayland && console)
    why("no X or Wayland display is named, and no console screen can be used (is DISPLAY set?)");
  else if (!x11 && !wayland) why("no X or Wayland display is named (is DISPLAY set?)");
  return choice;
}

BackendWindow* SdlWindow() {
  static SdlWindowImpl window;
  return &window;
}

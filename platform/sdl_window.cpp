// The SDL window: desktop full screen, with the 1024 x 768 picture letterboxed
// into whatever size the window really has, following every change of it.
//
// OpenGL frames go through a GL context (the GL renderer letterboxes them
// itself). Software frames take the cheapest way to the screen that this
// machine has:
// - the window's own framebuffer (on X11, shared memory): when the window is
//   exactly the frame's size the renderer draws straight into it, otherwise
//   our scaler letterboxes the frame into it;
// - an accelerated SDL renderer streaming a texture, kept only where the
//   OpenGL under it is a real GPU's. A software OpenGL (Mesa's llvmpipe and
//   its kin) spends more on scaling one frame than the game spends on
//   drawing it, and costs memory and start-up time besides.
#include "platform/backend.h"
#include "platform/blend_scale.h"
#include <SDL.h>
#include <glob.h>
#include <algorithm>
#include <cstring>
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

class SdlWindowImpl final : public BackendWindow {
 public:
  bool Open(int width, int height, WindowKind kind) override {
    Close();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    width_ = width;
    height_ = height;
    const bool ok = kind == WindowKind::OpenGL ? OpenGL() : OpenSoftware();
    if (!ok) Close();
    return ok;
  }

  void Close() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    context_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    direct_ = generic_ = barsOwed_ = retake_ = false;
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
    if (surface_) PresentThroughSurface(pixels);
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

  bool OpenSoftware() {
    if (!CreateWindow(0)) return false;
    if (MayHaveGpu() && OpenGpuTexture()) return true;
    // Without this SDL itself would show the framebuffer through an
    // accelerated renderer, which is what we are avoiding.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return TakeSurface(nullptr);
  }

  // The accelerated renderer, kept only on a real GPU; otherwise the window
  // is made anew, as one that has had a renderer may not give a surface.
  bool OpenGpuTexture() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info{};
    const bool gpu = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                     std::strncmp(info.name, "opengl", 6) == 0 && !IsSoftwareGL(CurrentGLRendererName());
    if (gpu) {
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
      SDL_RenderSetLogicalSize(renderer_, width_, height_); // scales and letterboxes
      frame_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
      if (texture_) return true;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    frame_.clear();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    CreateWindow(0);
    return false;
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
  // live in the framebuffer being replaced), or nullptr.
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
    if (retake_ || w != surface_->w || h != surface_->h) {
      if (!TakeSurface(pixels)) return;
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

  bool OpenGL() {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    if (!CreateWindow(SDL_WINDOW_OPENGL)) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, context_);
    swapInterval_ = -2; // unknown until the first swap
    return true;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_Surface* surface_ = nullptr; // the window's framebuffer, owned by SDL
  bool direct_ = false;            // the renderer draws straight into surface_
  bool generic_ = false;           // surface_ has another pixel format: SDL converts
  bool barsOwed_ = false;          // the whole surface, bars included, is still to be sent
  bool retake_ = false;            // surface_ was refused: take the window's framebuffer anew
  SDL_Rect place_{};               // where the frame lands in surface_
  std::vector<std::uint32_t> frame_; // the frame, when it is not drawn into surface_
  FrameScaler scaler_;
  int width_ = 0, height_ = 0;
  int swapInterval_ = -2;
};

} // namespace

BackendWindow* SdlWindow() {
  static SdlWindowImpl window;
  return &window;
}

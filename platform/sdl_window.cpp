// The SDL window: desktop full screen, with the 1024 x 768 picture scaled to
// fit and letterboxed. Software frames go through one streaming texture of
// an SDL renderer; OpenGL frames through a GL context (the GL renderer does
// its own letterboxing).
#include "platform/backend.h"
#include <SDL.h>

namespace {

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
  }

  bool IsOpen() const override { return window_ != nullptr; }

  void HideMousePointer() override { SDL_ShowCursor(SDL_DISABLE); }

  void CenterMousePointer() override {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_WarpMouseInWindow(window_, w / 2, h / 2);
  }

  void PresentPixels(const std::uint32_t* pixels, int width, int height) override {
    if (!texture_ || width != width_ || height != height_) return;
    SDL_UpdateTexture(texture_, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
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
  bool CreateWindow(Uint32 extraFlags) {
    window_ = SDL_CreateWindow("Cargo Flight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                               SDL_WINDOW_FULLSCREEN_DESKTOP | extraFlags);
    return window_ != nullptr;
  }

  bool OpenSoftware() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (!CreateWindow(0)) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_RenderSetLogicalSize(renderer_, width_, height_); // scales and letterboxes
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    return texture_ != nullptr;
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
  int width_ = 0, height_ = 0;
  int swapInterval_ = -2;
};

} // namespace

BackendWindow* SdlWindow() {
  static SdlWindowImpl window;
  return &window;
}

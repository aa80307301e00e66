// The headless backend's window: no window at all. The software renderer
// draws into memory and every presented frame is kept for the tests
// (HeadlessShownFrame). OpenGL cannot be had here; the display then falls
// back to the software renderer.
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

class HeadlessWindowImpl final : public BackendWindow {
 public:
  bool Open(int, int, WindowKind kind) override {
    open_ = kind == WindowKind::Software;
    return open_;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void HideMousePointer() override {}
  void CenterMousePointer() override {}
  void PresentPixels(const std::uint32_t* pixels, int width, int height) override {
    if (open_) HeadlessStoreShownFrame(pixels, width, height);
  }
  void SwapGL(bool) override {}
  void* GetGLProcAddress(const char*) override { return nullptr; }

 private:
  bool open_ = false;
};

} // namespace

BackendWindow* HeadlessWindow() {
  static HeadlessWindowImpl window;
  return &window;
}

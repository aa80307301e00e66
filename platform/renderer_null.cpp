// The null renderer: accepts every call and draws nothing. Replays that test
// game logic over thousands of frames use it, since no game rule reads pixels.
#include "platform/renderer.h"

namespace {

struct NullRendererImpl : Renderer {
  WindowKind Kind() const override { return WindowKind::Software; }
  bool Start(BackendWindow*, int, int) override { return true; }
  void Stop() override {}
  void Clear(std::uint32_t) override {}
  void DrawImage(const ImageData&, const Placement&, bool, const DrawParams&) override {}
  void FillBox(const Placement&, bool, const DrawParams&) override {}
  void Plot(int, int, const DrawParams&) override {}
  void DrawLine(int, int, int, int, bool, const DrawParams&) override {}
  void Present(bool) override {}
  bool ReadBack(std::uint32_t*, int, int) override { return false; }
  bool ReadShown(std::uint32_t*, int, int) override { return false; }
};

} // namespace

Renderer* NullRenderer() {
  static NullRendererImpl renderer;
  return &renderer;
}

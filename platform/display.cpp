#include "platform/display.h"
TRenderer GetDirect3D7Renderer() { return 1; }
TRenderer GetOpenGLRenderer() { return 2; }
void SelectRenderer(TRenderer, int) {}
ObjectHandle OpenDisplay(int, int, int, int, int) { return NullObject; }
void CloseDisplay() {}
void FlipBuffers(int) {}
void ClearDrawBuffer() {}
void ConcealMousePointer() {}
void SetAutoCenterImages(int) {}
void SetDrawColor(int, int, int) {}
void SetDrawAlpha(double) {}
void SetDrawBlend(int) {}
void SetDrawRotation(double) {}
void SetDrawScale(double, double) {}
void RenderImage(TImage, double, double, int) {}
void RenderText(const String&, double, double) {}
void RenderRect(double, double, double, double) {}
void RenderEllipse(double, double, double, double) {}
void RenderLine(double, double, double, double, int) {}
void RenderPoint(double, double) {}
void DisplayModuleInit() {}
bool ReadDrawBuffer(std::uint32_t*, int, int) { return false; }
bool ReadShownFrame(std::uint32_t*, int, int) { return false; }

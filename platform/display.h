// The display and the 2D drawing layer.
//
// The drawing state (colour, alpha, blend mode, rotation, scale) holds until
// it is changed, across frames and screens; OpenDisplay resets it. Pictures
// are placed by their anchor and turned and scaled about it. Rectangles and
// ellipses are scaled from their top-left corner; a negative scale or size
// mirrors them up and to the left of it and is never culled.
#pragma once
#include "platform/types.h"

// Renderers. Each is made on first call and the same object afterwards.
TRenderer GetDirect3D7Renderer(); // our software renderer stands in for Direct3D 7
TRenderer GetOpenGLRenderer();
void SelectRenderer(TRenderer renderer, int defaultFlags);

// Opens (closing any open display first) a 1024 x 768 display and resets the
// drawing state, key counts and buffers. Returns NullObject on failure.
ObjectHandle OpenDisplay(int width, int height, int depth, int hertz, int flags);
void CloseDisplay();
void FlipBuffers(int sync); // -1: paced to 60 a second
void ClearDrawBuffer();
void ConcealMousePointer();
void SetAutoCenterImages(int on);

void SetDrawColor(int r, int g, int b);  // each clamped to 0..255
void SetDrawAlpha(double a);             // clamped to 0..1
void SetDrawBlend(int mode);
void SetDrawRotation(double degrees);
void SetDrawScale(double sx, double sy);

void RenderImage(TImage image, double x, double y, int frame);
void RenderText(const String& text, double x, double y); // (x, y): top-left of the first character
void RenderRect(double x, double y, double w, double h);
void RenderEllipse(double x, double y, double w, double h);
void RenderLine(double x1, double y1, double x2, double y2, int includeEndPoint);
void RenderPoint(double x, double y);

// Puts the display module back to its program-start state (ModuleInit calls it).
void DisplayModuleInit();

// ---- for tests and tools ----------------------------------------------------
// Reads the back buffer (what the next FlipBuffers would show) as 0xAARRGGBB
// pixels, row by row; false when no display is open.
bool ReadDrawBuffer(std::uint32_t* pixels, int width, int height);
// Reads the last shown frame (the front buffer).
bool ReadShownFrame(std::uint32_t* pixels, int width, int height);
// Whether the open display draws through OpenGL (false: the software
// renderer, also when OpenGL was selected but could not be had).
bool DisplayUsesOpenGL();

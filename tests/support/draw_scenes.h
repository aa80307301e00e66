// Small drawing scenes shared by the golden-picture tests of the software
// renderer and the comparison of the OpenGL renderer with it, plus helpers
// to crop frames and compare them with a tolerance.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DrawScene {
  const char* name;
  void (*draw)(); // draws into the open display, after ClearDrawBuffer
  int x, y, width, height; // the part of the frame the scene uses
};

const std::vector<DrawScene>& DrawScenes();

// Pictures the scenes use, made in memory (no files); call after ModuleInit.
void MakeSceneImages();

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

Frame ReadBackFrame(); // the draw buffer, 1024 x 768
Frame Crop(const Frame& frame, int x, int y, int width, int height);

struct FrameDifference {
  int differing = 0;   // pixels with any channel off by more than the tolerance
  int largest = 0;     // largest channel difference seen
};
FrameDifference CompareFrames(const Frame& a, const Frame& b, int tolerance);
// Writes a, b and a difference picture (red where they differ) next to each other's names.
void KeepFailureImages(const std::string& stem, const Frame& a, const Frame& b);

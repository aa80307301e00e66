// Pictures loaded from PNG and JPEG files.
//
// A missing, truncated or corrupt file gives NullObject; drawing or testing
// NullObject does nothing. Anything but a regular file, a file over 64 MB, a
// picture over 4096 pixels on a side and a picture whose pixels would take
// the live pictures past MaxLivePictureBytes give NullObject too, read no
// further than their header. The first time a file fails, standard error
// gets one line saying which and why (ReportUnloadableFile). With automatic centring on (SetAutoCenterImages),
// a picture's anchor is its centre.
#pragma once
#include "platform/types.h"
#include <cstddef>
#include <cstdint>
#include <vector>

TImage ImageFromFile(const String& path, int flags);
// What the pixels of all pictures loaded and not yet released may take.
constexpr std::size_t MaxLivePictureBytes = std::size_t(512) << 20;
void ReleaseImage(TImage image); // the game drops pictures it has replaced
int ImageWidth(TImage image);
int ImageHeight(TImage image);

// Drops every picture (ModuleInit calls it).
void ImagesModuleInit();

// ---- used by the renderers and the collision tests --------------------------
struct ImageData {
  int width = 0;
  int height = 0;
  float anchorX = 0; // the point placed at the drawing position
  float anchorY = 0;
  int flags = 0;
  std::vector<std::uint32_t> pixels; // 0xAARRGGBB, not premultiplied, row by row
  std::uint32_t serial = 0;          // unique per loaded picture (renderer texture caches)
  // Per row, the columns [visibleFrom, visibleTo) outside which every pixel
  // has alpha 0: a drawing may pass over them without reading them. Empty
  // when not worked out (every column then counts).
  std::vector<std::int32_t> visibleFrom, visibleTo;
};
const ImageData* GetImageData(TImage image); // nullptr for NullObject or a released picture

// Automatic centring of pictures loaded afterwards (SetAutoCenterImages and
// OpenDisplay set it).
void ImagesSetAutoCenter(bool on);
// Serial numbers of the pictures released since the last call, so that a
// renderer can drop what it keeps for them (GL textures).
std::vector<std::uint32_t> TakeReleasedImageSerials();
// Makes a picture from pixels already in memory (the built-in font, tests).
TImage ImageFromPixels(int width, int height, const std::uint32_t* pixels, int flags);

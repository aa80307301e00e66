// Scaling a finished frame into a larger (or smaller) window: bilinear, on
// bytes, each output pixel sampled at its centre. It is what letterboxes the
// software renderer's frame into a full-screen window, once per shown frame,
// so it works a row at a time and reuses the horizontally resampled source
// rows that neighbouring output rows share.
#pragma once
#include <cstdint>
#include <vector>

class FrameScaler {
 public:
  // Sets up the sampling of a srcWidth x srcHeight frame onto dstWidth x
  // dstHeight pixels. Sizes must be positive.
  void Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  // Writes the scaled frame: dst points at the output's top-left pixel,
  // dstPitch is the distance between its rows in pixels. src rows lie
  // srcWidth pixels apart.
  void Scale(const std::uint32_t* src, std::uint32_t* dst, int dstPitch);
  // The same, one pixel at a time: the reference the fast path is held to.
  void ScaleReference(const std::uint32_t* src, std::uint32_t* dst, int dstPitch) const;

 private:
  struct Tap {
    int index;    // first of the two source pixels (or rows)
    int fraction; // weight of the second, 0..256
  };
  void ResampleRow(const std::uint32_t* srcRow, std::uint32_t* out) const;

  int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> upper_, lower_; // resampled source rows
};

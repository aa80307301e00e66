// Scaling a finished frame into a larger (or smaller) window: bilinear, on
// bytes, each output pixel sampled at its centre. It is what letterboxes the
// software renderer's frame into a full-screen window, once per shown frame,
// so it works a row at a time and reuses the horizontally resampled source
// rows that neighbouring output rows share.
#pragma once
#include <cstdint>
#include <cstddef>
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
  // Whether the 8-pixel (AVX2) path is used; on by default where the
  // processor runs it. Tests switch it off to check the 4-pixel one.
  void UseWide(bool on);

 private:
  struct Tap {
    int index;    // first of the two source pixels (or rows)
    int fraction; // weight of the second, 0..256
  };
  // Eight output pixels of a row whose two taps each fall in the eight
  // source pixels from `base` on: picked from one load by the indices, then
  // weighted, all in the layout the AVX2 byte unpacking gives.
  struct WideGroup {
    int base;
    alignas(32) std::int32_t first[8], second[8];
    alignas(32) std::int16_t weightLo[16], weightHi[16];
  };
  void PrepareWide();
  void ResampleRow(const std::uint32_t* srcRow, std::uint32_t* out) const;
  void ResampleRowWide(const std::uint32_t* srcRow, std::uint32_t* out) const;
  void BlendRowsWide(const std::uint32_t* a, const std::uint32_t* b, int fraction, std::uint32_t* out) const;

  int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> upper_, lower_; // resampled source rows
  std::vector<WideGroup> groups_;             // dstWidth_ / 8 of them, or none
  bool wide_ = false;
};

/*
 * Writes a Canvas as a PNG or JPEG file and keeps a count of files that could not be written.
 * Float channels are clamped to 0..1 and rounded to bytes. Pixels with a zero alpha byte become
 * black. Masked pictures have opaque pure black nudged to a dark grey. The public writers wrap
 * static workers and call ReportWriteFailure on failure, so WriteFailures gives the run's total,
 * counted atomically because stages write from several threads.
 */
#include "assets/image_io.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace {

unsigned char ToByte(float v) {
  // Rounds to the nearest byte: 0.5 becomes 128, and anything above 1 becomes 255.
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::vector<unsigned char> QuantizeRgba(const Canvas& c, Alpha alpha, bool masked) {
  std::vector<unsigned char> out(static_cast<size_t>(c.width) * c.height * 4);
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    const Color& p = c.pixels[i];
    unsigned char* o = &out[i * 4];
    // With Alpha::Opaque the alpha byte is 255 whatever the float alpha, so no pixel is cleared to
    // black here.
    o[3] = alpha == Alpha::Opaque ? 255 : ToByte(p.a);
    if (o[3] == 0) {
      o[0] = o[1] = o[2] = 0;
      continue;
    }
    o[0] = ToByte(p.r);
    o[1] = ToByte(p.g);
    o[2] = ToByte(p.b);
    // Only pixels with a nonzero alpha byte reach this point; pure black is raised to 2 in each
    // channel so the black mask does not treat it as empty.
    if (masked && o[0] == 0 && o[1] == 0 && o[2] == 0) o[0] = o[1] = o[2] = 2;
  }
  return out;
}

} // namespace

// Atomic, so writers on several threads can count without a lock.
static std::atomic<int> failures{0};

void ReportWriteFailure(const std::string& path) {
  std::fprintf(stderr, "cf_assetgen: could not write %s\n", path.c_str());
  ++failures;
}

int WriteFailures() { return failures; }

void MakeParentDirs(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent, so nothing is created; create_directories throws on failure,
  // and main catches the exception.
  if (!parent.empty()) std::filesystem::create_directories(parent);
}

static bool WritePngFile(const std::string& path, const Canvas& c, Alpha alpha, bool masked) {
  MakeParentDirs(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp back to this setjmp, and that second return lands in the same
  // cleanup as a failed allocation.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  const std::vector<unsigned char> rgba = QuantizeRgba(c, alpha, masked);
  const bool opaque = alpha == Alpha::Opaque;
  std::vector<unsigned char> rows(static_cast<size_t>(c.width) * c.height * (opaque ? 3 : 4));
  // For opaque output the alpha byte of each pixel is dropped, packing the RGBA bytes into RGB
  // rows.
  for (size_t i = 0, o = 0; i < rgba.size(); i += 4)
    for (int k = 0; k < (opaque ? 3 : 4); ++k) rows[o++] = rgba[i + k];
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  // Unfiltered rows decode about twice as fast (no per-byte unfiltering when
  // a world loads); the pictures are mostly flat or clear, so zlib alone
  // keeps the files small.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Eight bits per channel, RGB or RGBA to match the packing above; the stride below must agree
  // with it.
  png_set_IHDR(png, info, c.width, c.height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(c.width) * (opaque ? 3 : 4);
  for (int y = 0; y < c.height; ++y) png_write_row(png, &rows[y * stride]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

static bool WriteJpegFile(const std::string& path, const Canvas& c, int quality) {
  MakeParentDirs(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = c.width;
  cinfo.image_height = c.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(c.width) * 3);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const Color& p = c.At(x, y);
      // JPEG has no alpha, so each channel is multiplied by alpha: a pixel at half alpha is
      // written at half brightness, as if drawn over black.
      row[x * 3] = ToByte(p.r * p.a);
      row[x * 3 + 1] = ToByte(p.g * p.a);
      row[x * 3 + 2] = ToByte(p.b * p.a);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  // With jpeg_std_error, fatal errors are handled inside libjpeg, so the result here rests on
  // fclose.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

bool WritePng(const std::string& path, const Canvas& c, Alpha alpha, bool masked) {
  const bool ok = WritePngFile(path, c, alpha, masked);
  if (!ok) ReportWriteFailure(path);
  return ok;
}

bool WriteJpeg(const std::string& path, const Canvas& c, int quality) {
  const bool ok = WriteJpegFile(path, c, quality);
  if (!ok) ReportWriteFailure(path);
  return ok;
}

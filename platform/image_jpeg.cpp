// JPEG through libjpeg. libjpeg reports fatal errors through error_exit,
// which must not return: we jump back to the decoder's entry and fail there.
#include "platform/image_decode.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace {

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool truncated;
  bool tooLarge; // refused for its size, read from the header
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings stay quiet; running out of data is one, and a picture cut short
// counts as unreadable.
void OnJpegWarning(j_common_ptr info, int level) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  if (level < 0 && error->base.msg_code == JWRN_JPEG_EOF) error->truncated = true;
}

// A real progressive picture has about ten scans; a file of thousands of
// tiny scans would make every one of them walk the whole picture.
constexpr int kMaxScans = 200;

void OnJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// A progressive picture keeps every coefficient of the whole picture until its
// last scan, 128 bytes for each 8 x 8 block of each component: up to 6 bytes
// a pixel beside the 4 of the picture itself. Both must fit in what the caller
// allows, and are judged from the header before anything is allocated.
std::size_t DecodeBytes(jpeg_decompress_struct& info) {
  std::size_t bytes = std::size_t(info.image_width) * info.image_height * sizeof(std::uint32_t);
  if (!jpeg_has_multiple_scans(&info)) return bytes;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    bytes += std::size_t(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// Enough for the largest picture with three full-resolution components.
constexpr long kMaxJpegMemory = long(MaxPictureSide) * MaxPictureSide * (4 + 6) + (32L << 20);

// Everything touched after setjmp lives outside the function that calls it,
// so a longjmp cannot leave it in an indeterminate state.
struct JpegJob {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
  std::vector<std::uint8_t> row;
};

// libjpeg-turbo writes BGRA with an opaque alpha byte, which on a
// little-endian machine is 0xAARRGGBB already: rows go straight into the
// picture, with no copy and no per-pixel packing.
constexpr bool kDirectBgra = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

bool ReadScanlines(JpegJob& job, DecodedPicture& out) {
  jpeg_decompress_struct& info = job.info;
  const int w = static_cast<int>(info.output_width);
  const int h = static_cast<int>(info.output_height);
  const int components = kDirectBgra ? 4 : 3;
  if (w <= 0 || h <= 0 || w > MaxPictureSide || h > MaxPictureSide || info.output_components != components)
    return false;
  if (kDirectBgra) {
    out.pixels.resize(static_cast<size_t>(w) * h);
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[8];
      const int first = static_cast<int>(info.output_scanline);
      const int count = std::min(8, h - first);
      for (int k = 0; k < count; ++k)
        rows[k] = reinterpret_cast<JSAMPROW>(&out.pixels[static_cast<size_t>(first + k) * w]);
      if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count)) == 0) return false;
    }
  } else {
    out.pixels.assign(static_cast<size_t>(w) * h, 0xFF000000u);
    job.row.resize(static_cast<size_t>(w) * 3);
    while (info.output_scanline < info.output_height) {
      const int y = static_cast<int>(info.output_scanline);
      JSAMPROW rows[1] = {job.row.data()};
      if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
      std::uint32_t* dst = &out.pixels[static_cast<size_t>(y) * w];
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &job.row[static_cast<size_t>(x) * 3];
        dst[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
      }
    }
  }
  out.width = w;
  out.height = h;
  return true;
}

bool RunDecoder(JpegJob& job, const std::vector<std::uint8_t>& file, DecodedPicture& out,
                std::size_t maxPixels) {
  if (setjmp(job.error.jump)) return false;
  jpeg_create_decompress(&job.info);
  job.progress.progress_monitor = OnJpegProgress;
  job.info.progress = &job.progress;
  // Past this libjpeg stops with an error instead of allocating, whatever the
  // checks below might miss.
  job.info.mem->max_memory_to_use = kMaxJpegMemory;
  jpeg_mem_src(&job.info, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
  if (job.info.image_width > MaxPictureSide || job.info.image_height > MaxPictureSide ||
      DecodeBytes(job.info) > maxPixels * sizeof(std::uint32_t)) {
    job.error.tooLarge = true;
    return false;
  }
  job.info.out_color_space = kDirectBgra ? JCS_EXT_BGRA : JCS_RGB;
  if (!jpeg_start_decompress(&job.info)) return false;
  if (!ReadScanlines(job, out)) return false;
  jpeg_finish_decompress(&job.info);
  return true;
}

} // namespace

bool DecodeJpeg(const std::vector<std::uint8_t>& file, DecodedPicture& out, std::size_t maxPixels) {
  if (file.size() < 4) return false;
  JpegJob job{};
  job.info.err = jpeg_std_error(&job.error.base);
  job.error.base.error_exit = OnJpegError;
  job.error.base.emit_message = OnJpegWarning;
  const bool ok = RunDecoder(job, file, out, maxPixels) && !job.error.truncated;
  jpeg_destroy_decompress(&job.info);
  if (!ok) {
    out = DecodedPicture{};
    out.tooLarge = job.error.tooLarge;
  }
  return ok;
}

// Pictures from PNG and JPEG files: decoding, flags, centring, and damaged
// files that must give NullObject without crashing.
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file into memory. The damaged-file cases below copy, cut and alter these bytes
// from the good fixtures.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes, so an empty vector leaves an empty file, which is
// how "empty.png" is made.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG with alpha, written with libpng's simple writer.
bool WriteRgbaPng(const std::string& path, const std::uint32_t* pixels, int w, int h) {
  // libpng's simplified API needs the struct zeroed, with only the version set, before the fields
  // are filled in.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words in memory order
  // A row stride of 0 tells libpng that the rows are packed back to back at width times four
  // bytes. The 0 before it keeps the samples as 8-bit.
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr);
  // Frees libpng's internal state whether or not the write succeeded.
  png_image_free(&image);
  return ok != 0;
}

// A small JPEG written with libjpeg itself: a grey ramp.
bool WriteJpeg(const std::string& path, int w, int h) {
  // Only a failed fopen returns false. Errors inside libjpeg go to its standard error handler,
  // which ends the process rather than returning here.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // High quality keeps the lossy ramp near its written values. JpegDecodesOpaque allows only 6
  // levels of drift.
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    // Each pixel is grey at four times its column. With a width of 40, column 39 gets 156, the
    // value JpegDecodesOpaque expects at the row's right end.
    for (int x = 0; x < w; ++x) row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = JSAMPLE(x * 4);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing writes the remaining data into f, so the file may only be closed after it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
  return true;
}

class ImagesTest : public testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    // create_directories does nothing if the folder already exists, and it throws if the folder
    // cannot be made.
    dir = fs::path(CF_BINARY_DIR) / "images_test" / std::to_string(getpid()); // one per test process
    fs::create_directories(dir);
    // 4 x 2: black, red, half-transparent green, clear; then white row.
    const std::uint32_t px[8] = {0xFF000000u, 0xFFFF0000u, 0x8000FF00u, 0x00000000u,
                                 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    png = (dir / "small.png").string();
    // An ASSERT in SetUp stops the test before its body runs, so no test reads a fixture that
    // failed to write.
    ASSERT_TRUE(WriteRgbaPng(png, px, 4, 2));
    jpg = (dir / "ramp.jpg").string();
    ASSERT_TRUE(WriteJpeg(jpg, 40, 24));
  }
  fs::path dir;
  std::string png, jpg;
};

// Flags of 0 leave black opaque; FlagsChooseMaskingAndFiltering checks the masked case. Only the
// alpha byte of the half-transparent pixel is checked.
TEST_F(ImagesTest, PngKeepsItsPixelsAndAlpha) {
  const TImage img = ImageFromFile(png, 0);
  ASSERT_NE(img, NullObject);
  EXPECT_EQ(ImageWidth(img), 4);
  EXPECT_EQ(ImageHeight(img), 2);
  const ImageData* d = GetImageData(img);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pixels[0], 0xFF000000u);
  EXPECT_EQ(d->pixels[1], 0xFFFF0000u);
  EXPECT_EQ(d->pixels[2] >> 24, 0x80u);
  EXPECT_EQ(d->anchorX, 0);
}

// Masking turns only pure black clear: red stays opaque. Automatic flags come out as masked plus
// filtered, while dynamic pictures keep black opaque.
TEST_F(ImagesTest, FlagsChooseMaskingAndFiltering) {
  const ImageData* masked = GetImageData(ImageFromFile(png, ImageFlagMasked));
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(masked->pixels[0] >> 24, 0u) << "pure black becomes clear";
  EXPECT_EQ(masked->pixels[1], 0xFFFF0000u);
  const ImageData* automatic = GetImageData(ImageFromFile(png, ImageFlagsAuto));
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(automatic->flags, ImageFlagMasked | ImageFlagFiltered);
  EXPECT_EQ(automatic->pixels[0] >> 24, 0u);
  const ImageData* dynamic = GetImageData(ImageFromFile(png, ImageFlagDynamic));
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(dynamic->pixels[0], 0xFF000000u) << "not masked";
}

// The anchor is half the picture's size: 40 / 2 = 20 and 24 / 2 = 12. The picture loaded before
// the switch keeps anchor 0.
TEST_F(ImagesTest, AutomaticCentringAppliesToPicturesLoadedAfterIt) {
  const TImage before = ImageFromFile(jpg, ImageFlagDynamic);
  SetAutoCenterImages(1);
  const TImage after = ImageFromFile(jpg, ImageFlagDynamic);
  ASSERT_NE(GetImageData(before), nullptr);
  ASSERT_NE(GetImageData(after), nullptr);
  EXPECT_EQ(GetImageData(before)->anchorX, 0);
  EXPECT_EQ(GetImageData(after)->anchorX, 20);
  EXPECT_EQ(GetImageData(after)->anchorY, 12);
}

TEST_F(ImagesTest, JpegDecodesOpaque) {
  const ImageData* d = GetImageData(ImageFromFile(jpg, 0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->width, 40);
  EXPECT_EQ(d->height, 24);
  EXPECT_EQ(d->pixels[0] >> 24, 0xFFu);
  // Index 39 is the last pixel of the first 40-pixel row. Its low byte is the blue channel.
  EXPECT_NEAR(int(d->pixels[39] & 255), 156, 6); // the ramp's right end
}

// After release, the handle gives no data and a width of 0. Releasing it a second time, or
// releasing NullObject, must not crash.
TEST_F(ImagesTest, ReleasedPicturesAreGone) {
  const TImage img = ImageFromFile(png, 0);
  ReleaseImage(img);
  EXPECT_EQ(GetImageData(img), nullptr);
  EXPECT_EQ(ImageWidth(img), 0);
  ReleaseImage(img);
  ReleaseImage(NullObject);
  EXPECT_EQ(ImageWidth(NullObject), 0);
}

// Damaged files: each must load as NullObject.
TEST_F(ImagesTest, DamagedFilesGiveNullObject) {
  const std::vector<std::uint8_t> goodPng = ReadBytes(png), goodJpg = ReadBytes(jpg);
  // These sizes guarantee that the fixed offsets used below (16, 30, and garbling from 20) lie
  // inside the files.
  ASSERT_GT(goodPng.size(), 60u);
  ASSERT_GT(goodJpg.size(), 200u);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty.png", {}},
      {"png_header_only.png", {goodPng.begin(), goodPng.begin() + 8}},
      {"png_truncated.png", {goodPng.begin(), goodPng.begin() + long(goodPng.size() / 2)}},
      {"jpg_header_only.jpg", {goodJpg.begin(), goodJpg.begin() + 4}},
      {"jpg_truncated.jpg", {goodJpg.begin(), goodJpg.begin() + long(goodJpg.size() * 2 / 3)}},
      {"not_a_picture.png", {'h', 'e', 'l', 'l', 'o'}},
  };
  std::vector<std::uint8_t> badCrc = goodPng;
  badCrc[30] ^= 0xFF; // inside IHDR: its checksum no longer matches
  cases.push_back({"png_bad_crc.png", badCrc});
  std::vector<std::uint8_t> hugePng = goodPng;
  // Offset 16 is the high byte of the IHDR width: 8 signature bytes, then 4 for the chunk length
  // and 4 for its type.
  hugePng[16] = 0x7F; // width 2^30 and more
  cases.push_back({"png_huge.png", hugePng});
  std::vector<std::uint8_t> garbledJpg = goodJpg;
  // Every seventh byte from offset 20 becomes 0xFF. The loop stops before the last two bytes, so
  // the file's closing marker stays in place.
  for (size_t i = 20; i < garbledJpg.size() - 2; i += 7) garbledJpg[i] = 0xFF;
  cases.push_back({"jpg_garbled.jpg", garbledJpg});

  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ImageFromFile(path, ImageFlagsAuto), NullObject) << c.name;
  }
  // A name that does not exist and the test's own folder both give NullObject.
  EXPECT_EQ(ImageFromFile((dir / "missing.png").string(), 0), NullObject);
  EXPECT_EQ(ImageFromFile(dir.string(), 0), NullObject) << "a folder";
}

} // namespace

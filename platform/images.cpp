// The picture table: decoded pictures by handle.
#include "platform/images.h"
#include "platform/image_decode.h"
#include "platform/regular_file.h"
#include <algorithm>
#include <memory>

namespace {

struct ImagesState {
  // Slots of released pictures stay in place as null pointers, so a handle is never reused. Handle
  // 0 and negative handles map to no slot at all.
  std::vector<std::unique_ptr<ImageData>> table; // handle k lives at k - 1
  bool autoCenter = false;
  // Never reset, not even by ImagesModuleInit, so a renderer cache keyed by serial never sees an
  // old serial come back for a new picture.
  std::uint32_t nextSerial = 1;
  std::vector<std::uint32_t> released; // serials not yet taken by a renderer
  std::size_t liveBytes = 0;           // pixels of every picture in the table
};
ImagesState images;

// Room for pixels left in the budget of live pictures.
std::size_t PixelsLeft() {
  // Bytes still free under MaxLivePictureBytes, divided by 4 bytes a pixel. For example, with 500
  // MiB live, 12 MiB are left, which is 3,145,728 pixels. The comparison keeps the unsigned
  // subtraction from wrapping.
  return images.liveBytes >= MaxLivePictureBytes ? 0 : (MaxLivePictureBytes - images.liveBytes) / 4;
}

// The format is chosen by its leading bytes, not by the file name. Any other start fails with
// tooLarge still false, which the caller reports as Damaged.
bool Decode(const std::vector<std::uint8_t>& bytes, DecodedPicture& out) {
  static const std::uint8_t pngMagic[4] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= 4 && std::equal(pngMagic, pngMagic + 4, bytes.begin()))
    return DecodePng(bytes, out, PixelsLeft());
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(bytes, out, PixelsLeft());
  return false;
}

int ResolveFlags(int flags) {
  return flags == ImageFlagsAuto ? (ImageFlagMasked | ImageFlagFiltered) : flags;
}

// The mask colour is pure black: such pixels vanish whatever alpha they had.
void ApplyMask(std::vector<std::uint32_t>& pixels) {
  // For example, 0x80000000 and 0xFF000000 both become 0, while 0xFF000001 is kept.
  for (std::uint32_t& p : pixels)
    if ((p & 0x00FFFFFFu) == 0) p = 0;
}

TImage Store(std::unique_ptr<ImageData> data) {
  // The handle is the table size after the push, so the first picture stored gets handle 1.
  data->serial = images.nextSerial++;
  images.liveBytes += data->pixels.size() * sizeof(std::uint32_t);
  images.table.push_back(std::move(data));
  return static_cast<TImage>(images.table.size());
}

// Tiles of terrain and scenery are mostly sky: their clear ends of rows
// need not be read at every frame.
void FindVisibleColumns(ImageData& data) {
  // A row that is clear throughout ends with from and to both equal to width, an empty span. With
  // width 8 and clear columns 0, 1 and 7, the span is [2, 7).
  data.visibleFrom.assign(size_t(data.height), 0);
  data.visibleTo.assign(size_t(data.height), 0);
  for (int y = 0; y < data.height; ++y) {
    const std::uint32_t* row = &data.pixels[size_t(y) * size_t(data.width)];
    int from = 0, to = data.width;
    while (from < to && (row[from] >> 24) == 0) ++from;
    while (to > from && (row[to - 1] >> 24) == 0) --to;
    data.visibleFrom[size_t(y)] = from;
    data.visibleTo[size_t(y)] = to;
  }
}

TImage MakeImage(int width, int height, std::vector<std::uint32_t> pixels, int flags) {
  auto data = std::make_unique<ImageData>();
  data->width = width;
  data->height = height;
  data->flags = ResolveFlags(flags);
  data->pixels = std::move(pixels);
  if (data->flags & ImageFlagMasked) ApplyMask(data->pixels);
  // This runs after masking, so black pixels that the mask zeroed count as clear here.
  FindVisibleColumns(*data);
  // This applies only to pictures made while centring is on. A 33 x 20 picture gets anchor (16.5,
  // 10).
  if (images.autoCenter) {
    data->anchorX = width / 2.0f;
    data->anchorY = height / 2.0f;
  }
  return Store(std::move(data));
}

} // namespace

TImage ImageFromFile(const String& path, int flags) {
  std::vector<std::uint8_t> bytes;
  DecodedPicture picture;
  FileProblem problem;
  if (!ReadRegularFile(path, MaxPictureFileBytes, bytes, nullptr, &problem)) {
    ReportUnloadableFile(path, problem);
    return NullObject;
  }
  if (!Decode(bytes, picture)) {
    // A size refusal is reported as TooLarge; every other decoding failure is reported as Damaged.
    ReportUnloadableFile(path, FileProblem{picture.tooLarge ? FileProblem::TooLarge : FileProblem::Damaged});
    return NullObject;
  }
  // The file buffer is freed before the pixels move into the new ImageData, so both are never held
  // at once.
  bytes = {}; // the file and its pixels are not both held longer than needed
  return MakeImage(picture.width, picture.height, std::move(picture.pixels), flags);
}

TImage ImageFromPixels(int width, int height, const std::uint32_t* pixels, int flags) {
  // The caller's buffer must hold width * height words. They are copied, so it may be freed
  // afterwards.
  if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide || !pixels ||
      std::size_t(width) * height > PixelsLeft())
    return NullObject;
  std::vector<std::uint32_t> copy(pixels, pixels + static_cast<size_t>(width) * height);
  return MakeImage(width, height, std::move(copy), flags);
}

const ImageData* GetImageData(TImage image) {
  if (image <= 0 || static_cast<size_t>(image) > images.table.size()) return nullptr;
  return images.table[static_cast<size_t>(image) - 1].get();
}

void ReleaseImage(TImage image) {
  // A second release of the same handle finds a null slot and does nothing, so serials and bytes
  // are counted only once.
  if (!GetImageData(image)) return;
  auto& slot = images.table[static_cast<size_t>(image) - 1];
  images.released.push_back(slot->serial);
  images.liveBytes -= slot->pixels.size() * sizeof(std::uint32_t);
  slot.reset();
}

std::vector<std::uint32_t> TakeReleasedImageSerials() {
  std::vector<std::uint32_t> taken;
  // The queue is handed over and left empty, so each serial is given out once.
  taken.swap(images.released);
  return taken;
}

int ImageWidth(TImage image) {
  const ImageData* d = GetImageData(image);
  return d ? d->width : 0;
}

int ImageHeight(TImage image) {
  const ImageData* d = GetImageData(image);
  return d ? d->height : 0;
}

void ImagesSetAutoCenter(bool on) { images.autoCenter = on; }

void ImagesModuleInit() {
  // Every live serial is queued as released so renderers drop their textures. Serials queued
  // earlier and not yet taken stay in the queue.
  for (const auto& slot : images.table)
    if (slot) images.released.push_back(slot->serial);
  images.table.clear();
  images.liveBytes = 0;
  images.autoCenter = false;
}

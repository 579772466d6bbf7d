// GIF through giflib, writing into memory.

#include <gif_lib.h>

#include <algorithm>

#include "Encoders.h"
#include "PaletteQuantiser.h"

namespace imageio::detail {
namespace {

int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  // UserData is the vector handed to EGifOpen in encodeGif. Every byte is appended and count is
  // returned whole, so giflib never sees a short write.
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// giflib wants a colour map of a power of two entries, at least 2.
int mapSize(std::size_t colours) {
  int size = 2;
  while (std::size_t(size) < colours) size *= 2;
  return size;
}

bool writeFrame(GifFileType* gif, const IndexedImage& indexed) {
  // Entries past the palette, padding up to the power of two, stay black.
  std::vector<GifColorType> colours(std::size_t(mapSize(indexed.palette.size())), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < indexed.palette.size(); ++i)
    colours[i] = GifColorType{indexed.palette[i][0], indexed.palette[i][1], indexed.palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  if (!map) return false;
  // EGifPutScreenDesc copies the map.
  const bool screen = EGifPutScreenDesc(gif, indexed.width, indexed.height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!screen) return false;
  // A negative index means no transparency, and the graphics control block is left out. Otherwise
  // the block must come before the image descriptor to apply to this frame.
  if (indexed.transparentIndex >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = 0;
    control.TransparentColor = indexed.transparentIndex;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK) return false;
  }
  // One frame at 0,0 covering the whole screen, not interlaced, with no local map, so it uses the
  // global table.
  if (EGifPutImageDesc(gif, 0, 0, indexed.width, indexed.height, false, nullptr) != GIF_OK) return false;
  for (int y = 0; y < indexed.height; ++y) {
    // Index rows are packed width apart; the const_cast suits EGifPutLine's non-const parameter.
    auto* row = const_cast<GifPixelType*>(indexed.indices.data() + std::size_t(y) * indexed.width);
    if (EGifPutLine(gif, row, indexed.width) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

bool encodeGif(const Image& image, std::vector<std::uint8_t>& out) {
  // The format stores sides in 16 bits.
  if (image.width > 0xffff || image.height > 0xffff) return false;
  const IndexedImage indexed = quantise(image);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, appendBytes, &error);
  if (!gif) return false;
  // Marks the file GIF89a, the version that carries the graphics control extension.
  EGifSetGifVersion(gif, true);
  const bool written = writeFrame(gif, indexed);
  // The file is closed even when the frame failed, so the handle is released on every path; only
  // both succeeding give true.
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  return written && closed;
}

}  // namespace imageio::detail

// Camera raw files through LibRaw, developed to 8-bit sRGB with the camera's white balance.

#include <libraw/libraw.h>

#include <memory>

#include "Decoders.h"

namespace imageio::detail {

RawResult decodeRaw(std::span<const std::uint8_t> bytes, Image& out) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  auto& params = raw->imgdata.params;
  params.output_bps = 8;
  params.use_camera_wb = 1;
  params.gamm[0] = 1.0 / 2.4;  // sRGB tone curve
  params.gamm[1] = 12.92;
  if (raw->open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS) {
    return RawResult::NotRaw;
  }
  // Refuse oversized pictures before anything is unpacked.
  const auto& sizes = raw->imgdata.sizes;
  if (!withinPixelCap(sizes.raw_width, sizes.raw_height) || !withinPixelCap(sizes.width, sizes.height)) {
    return RawResult::Failed;
  }
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
    return RawResult::Failed;
  }
  int error = 0;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> developed(
      raw->dcraw_make_mem_image(&error), &LibRaw::dcraw_clear_mem);
  // The memory image is already turned by the file's orientation.
  const libraw_processed_image_t* p = developed.get();
  if (!p || p->type != LIBRAW_IMAGE_BITMAP || p->bits != 8 || (p->colors != 1 && p->colors != 3) ||
      !withinPixelCap(p->width, p->height) ||
      p->data_size < std::size_t(p->width) * p->height * p->colors) {
    return RawResult::Failed;
  }
  Image image;
  image.width = p->width;
  image.height = p->height;
  const std::size_t pixels = std::size_t(p->width) * p->height;
  image.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* src = p->data + i * p->colors;
    std::uint8_t* dst = image.rgba.data() + i * 4;
    dst[0] = src[0];
    dst[1] = src[p->colors == 3 ? 1 : 0];
    dst[2] = src[p->colors == 3 ? 2 : 0];
    dst[3] = 255;
  }
  out = std::move(image);
  return RawResult::Decoded;
}

}  // namespace imageio::detail

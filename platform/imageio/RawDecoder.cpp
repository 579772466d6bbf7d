// Camera raw files through LibRaw, developed to 8-bit sRGB with the camera's white balance.

#include <libraw/libraw.h>

#include <memory>
#include <opencv2/imgproc.hpp>

#include "Decoders.h"

namespace imageio::detail {

RawResult decodeRaw(std::span<const std::uint8_t> bytes, cv::Mat& out) {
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
  const cv::Mat developedPixels(p->height, p->width, p->colors == 3 ? CV_8UC3 : CV_8UC1,
                                const_cast<std::uint8_t*>(p->data));
  if (p->colors == 3) cv::cvtColor(developedPixels, out, cv::COLOR_RGB2BGR);
  else out = developedPixels.clone();
  return RawResult::Decoded;
}

RawResult identifyRaw(std::span<const std::uint8_t> bytes, PixelSize& size) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  if (raw->open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS) {
    return RawResult::NotRaw;
  }
  const auto& sizes = raw->imgdata.sizes;
  if (!withinPixelCap(sizes.raw_width, sizes.raw_height) || !withinPixelCap(sizes.width, sizes.height)) {
    return RawResult::Failed;
  }
  // The size decodeRaw gives: stretched for pixels that are not square, turned by the orientation.
  if (raw->adjust_sizes_info_only() != LIBRAW_SUCCESS) return RawResult::Failed;
  size = {sizes.iwidth, sizes.iheight, 3};
  return withinPixelCap(size.width, size.height) ? RawResult::Decoded : RawResult::Failed;
}

}  // namespace imageio::detail

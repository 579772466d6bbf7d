/*
 * Turns an RGBA Image into a file's bytes: encodeImage checks the type and the image, sends GIF
 * and TIFF to their own encoders and the rest through OpenCV, and on any failure or exception
 * leaves out empty.
 */
#include "ImageEncoder.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Encoders.h"

namespace imageio {
namespace {

bool encodeWithCodecs(const Image& image, std::string_view type, std::vector<std::uint8_t>& out) {
  // Wraps the caller's pixels without a copy; the const_cast only satisfies cv::Mat's constructor,
  // as rgba is just read by cvtColor.
  const cv::Mat rgba(image.height, image.width, CV_8UC4, const_cast<std::uint8_t*>(image.rgba.data()));
  cv::Mat bgr;
  std::vector<int> params;
  const char* extension = nullptr;
  if (type == "png") {
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGRA);
    extension = ".png";
  } else {
    // JPEG and BMP have no alpha: say so here rather than rely on what each codec drops.
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    if (type == "jpg") {
      extension = ".jpg";
      params = {cv::IMWRITE_JPEG_QUALITY, 90};
    } else {
      extension = ".bmp";
    }
  }
  std::vector<uchar> bytes;
  if (!cv::imencode(extension, bgr, bytes, params)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Products in size_t so width times height cannot overflow int; a 3 x 2 image needs exactly 24
// bytes.
bool consistent(const Image& image) {
  return image.width > 0 && image.height > 0 &&
         std::size_t(image.width) * std::size_t(image.height) <= kMaxPixels &&
         image.rgba.size() == std::size_t(image.width) * std::size_t(image.height) * 4;
}

}  // namespace

bool encodeImage(const Image& image, std::string_view type, std::vector<std::uint8_t>& out) {
  out.clear();
  const bool known = type == "png" || type == "jpg" || type == "bmp" || type == "tiff" || type == "gif";
  if (!known || !consistent(image)) return false;
  bool encoded = false;
  try {
    encoded = type == "gif"    ? detail::encodeGif(image, out)
              : type == "tiff" ? detail::encodeTiff(image, out)
                               : encodeWithCodecs(image, type, out);
  } catch (const std::exception&) {
    encoded = false;  // OpenCV errors and memory exhaustion fail like any other write
  }
  // A codec may have written part of out before failing.
  if (!encoded) out.clear();
  return encoded;
}

}  // namespace imageio

// The ordinary codecs (OpenCV imgcodecs), and the conversion of what they give to 8-bit RGBA.

#include <climits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoders.h"

namespace imageio::detail {
namespace {

bool isJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// 16-bit to 8-bit by 1/257 (65535 -> 255); floating point (EXR, Radiance) clamped to 0..1.
cv::Mat toEightBit(const cv::Mat& m) {
  cv::Mat eight;
  switch (m.depth()) {
    case CV_8U: return m;
    case CV_16U: m.convertTo(eight, CV_8U, 1.0 / 257.0); break;
    case CV_32F:
    case CV_64F: m.convertTo(eight, CV_8U, 255.0); break;
    default: m.convertTo(eight, CV_8U); break;
  }
  return eight;
}

bool toRgba(const cv::Mat& decoded, Image& out) {
  if (!withinPixelCap(decoded.cols, decoded.rows)) return false;
  cv::Mat eight = toEightBit(decoded);
  Image image;
  image.width = eight.cols;
  image.height = eight.rows;
  image.rgba.resize(std::size_t(eight.cols) * eight.rows * 4);
  cv::Mat rgba(eight.rows, eight.cols, CV_8UC4, image.rgba.data());
  switch (eight.channels()) {
    case 1: cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA); break;
    case 2: {  // grey and alpha
      cv::Mat planes[2];
      cv::split(eight, planes);
      const cv::Mat ordered[] = {planes[0], planes[0], planes[0], planes[1]};
      cv::merge(ordered, 4, rgba);
      break;
    }
    case 3: cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA); break;
    case 4: cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA); break;
    default: return false;
  }
  // The conversions above write into the buffer they were given; make sure none reallocated.
  if (rgba.data != image.rgba.data()) return false;
  out = std::move(image);
  return true;
}

}  // namespace

bool decodeWithCodecs(std::span<const std::uint8_t> bytes, Image& out) {
  if (bytes.empty() || bytes.size() > INT_MAX) return false;
  // JPEG has no alpha: read as colour so that the codec applies the EXIF orientation; everything
  // else unchanged, keeping alpha and 16 bits.
  const int flags = isJpeg(bytes) ? cv::IMREAD_COLOR : cv::IMREAD_UNCHANGED;
  try {
    const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1,
                          const_cast<std::uint8_t*>(bytes.data()));
    const cv::Mat decoded = cv::imdecode(encoded, flags);
    return !decoded.empty() && toRgba(decoded, out);
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace imageio::detail

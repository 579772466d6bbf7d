// Decoded pictures to 8-bit RGBA rows, one parallel pass that also orders rows and premultiplies,
// so that a large picture is written once, straight into its destination.

#include <cstring>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoders.h"

namespace imageio::detail {
namespace {

// A 16-bit sample divided by 257 maps 65535 to 255 exactly, and 32896 to 128. Floating samples are
// taken as 0..1, and 8-bit input is returned sharing its data.
cv::Mat toEightBit(const cv::Mat& m) {
  cv::Mat eight;
  switch (m.depth()) {
    case CV_8U: return m;
    case CV_16U: m.convertTo(eight, CV_8U, 1.0 / 257.0); break;
    case CV_32F:
    case CV_64F: m.convertTo(eight, CV_8U, 255.0); break;  // saturating: clamps to 0..1
    default: m.convertTo(eight, CV_8U); break;
  }
  return eight;
}

void greyAlphaToRgba(const std::uint8_t* src, std::uint8_t* dst, int pixels) {
  for (int i = 0; i < pixels; ++i, src += 2, dst += 4) {
    dst[0] = dst[1] = dst[2] = src[0];
    dst[3] = src[1];
  }
}

// ANDing every alpha leaves 255 only when all of them are 255. Colour is rounded to nearest: 200
// at alpha 128 gives (25600 + 127) / 255 = 100.
void premultiplyRow(std::uint8_t* px, int pixels) {
  std::uint8_t all = 255;
  for (int i = 0; i < pixels; ++i) all &= px[i * 4 + 3];
  if (all == 255) return;  // opaque rows, every row of most photos, stay as they are
  for (int i = 0; i < pixels; ++i, px += 4) {
    const unsigned a = px[3];
    px[0] = static_cast<std::uint8_t>((px[0] * a + 127) / 255);
    px[1] = static_cast<std::uint8_t>((px[1] * a + 127) / 255);
    px[2] = static_cast<std::uint8_t>((px[2] * a + 127) / 255);
  }
}

}  // namespace

// rgba must hold rows * cols * 4 bytes. Each source row goes to its own destination row, so the
// parallel ranges never write the same bytes. With bottomRowFirst, row y of 3 rows lands in row 2
// - y.
void writeRgba(const cv::Mat& decoded, std::uint8_t* rgba, PixelLayout layout) {
  const cv::Mat eight = toEightBit(decoded);
  const int channels = eight.channels();
  const int code = channels == 1 ? cv::COLOR_GRAY2RGBA
                   : channels == 3 ? cv::COLOR_BGR2RGBA
                                   : cv::COLOR_BGRA2RGBA;
  const bool hasAlpha = channels == 2 || channels == 4;
  const std::size_t rowBytes = std::size_t(eight.cols) * 4;
  cv::parallel_for_(cv::Range(0, eight.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      std::uint8_t* row = rgba + rowBytes * (layout.bottomRowFirst ? eight.rows - 1 - y : y);
      // OpenCV has no conversion code for grey with alpha, so that case gets its own loop.
      if (channels == 2) {
        greyAlphaToRgba(eight.ptr<std::uint8_t>(y), row, eight.cols);
      } else {
        // The header wraps the destination row, so cvtColor writes into it directly instead of
        // into a copy.
        cv::Mat target(1, eight.cols, CV_8UC4, row);
        cv::cvtColor(eight.row(y), target, code);
      }
      // Without alpha every pixel is opaque, so the pass is skipped.
      if (layout.premultiplied && hasAlpha) premultiplyRow(row, eight.cols);
    }
  });
}

// The image is already 8-bit RGBA in rows of width * 4 bytes, so each row is copied whole.
// premultiplyRow returns at once for opaque rows.
void writeRgba(const Image& image, std::uint8_t* rgba, PixelLayout layout) {
  const std::size_t rowBytes = std::size_t(image.width) * 4;
  cv::parallel_for_(cv::Range(0, image.height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      std::uint8_t* row = rgba + rowBytes * (layout.bottomRowFirst ? image.height - 1 - y : y);
      std::memcpy(row, image.rgba.data() + rowBytes * y, rowBytes);
      if (layout.premultiplied) premultiplyRow(row, image.width);
    }
  });
}

}  // namespace imageio::detail

// The ordinary codecs: OpenCV imgcodecs.

#include <climits>
#include <opencv2/imgcodecs.hpp>

#include "Decoders.h"
#include "HugePages.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

bool isJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool isPng(std::span<const std::uint8_t> b) { return startsWith(b, "\x89PNG\r\n\x1A\n"); }

}  // namespace

bool decodeWithCodecs(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  if (bytes.empty() || bytes.size() > INT_MAX) return false;
  // JPEG has no alpha: read as colour so that the codec applies the EXIF orientation; everything
  // else unchanged, keeping alpha and 16 bits.
  const int flags = isJpeg(bytes) ? cv::IMREAD_COLOR : cv::IMREAD_UNCHANGED;
  std::vector<std::uint8_t> kept;
  if (isPng(bytes) && pngWithoutUnusedChunks(bytes, kept)) bytes = kept;
  const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
  cv::Mat decoded;
  decoded.allocator = hugePageAllocator();
  cv::imdecode(encoded, flags, &decoded);
  if (decoded.empty() || decoded.channels() > 4 || !withinPixelCap(decoded.cols, decoded.rows)) {
    return false;
  }
  out = std::move(decoded);
  return true;
}

}  // namespace imageio::detail

// The ordinary codecs: OpenCV imgcodecs, for JPEG behind a judgement of data without its end
// marker (JpegDecoder.cpp), libpng itself for PNG (PngDecoder.cpp), libtiff itself for TIFFs with
// alpha (TiffAlpha.cpp) and in CMYK (TiffCmyk.cpp), and our own reader of BMPs coded in runs
// (BmpRunLength.cpp).

#include <climits>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Decoders.h"
#include "HugePages.h"
#include "MemoryCopy.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

bool isJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool isPng(std::span<const std::uint8_t> b) { return startsWith(b, "\x89PNG\r\n\x1A\n"); }

bool isTiff(std::span<const std::uint8_t> b) {
  return startsWith(b, std::string_view("II*\0", 4)) || startsWith(b, std::string_view("MM\0*", 4));
}

// JPEG on a path of its own, PNG through libpng, TIFF with alpha or in CMYK through libtiff, BMP
// coded in runs by our own reader, everything else through the codecs.
bool decodeByFormat(std::span<const std::uint8_t> bytes, cv::Mat& decoded) {
  if (isJpeg(bytes)) return decodeJpeg(bytes, decoded);
  if (isPng(bytes)) return decodePng(bytes, decoded);
  ReaderRoute route = isTiff(bytes) ? decodeTiffWithAlpha(bytes, decoded) : decodeRunLengthBmp(bytes, decoded);
  if (route == ReaderRoute::Codecs && isTiff(bytes)) route = decodeTiffCmyk(bytes, decoded);
  if (route != ReaderRoute::Codecs) return route == ReaderRoute::Decoded;
  // Read unchanged, keeping alpha and 16 bits.
  if (decodedFromAFile(bytes)) {
    // The decoder's bytes are its copy, made before it was confined: it may make none now.
    std::string path = MemoryCopy::pathHolding(bytes);
    std::optional<MemoryCopy> copy;
    if (path.empty()) path = copy.emplace(bytes).path();
    if (path.empty()) return false;
    decoded = cv::imread(path, cv::IMREAD_UNCHANGED);
  } else {
    const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
    cv::imdecode(encoded, cv::IMREAD_UNCHANGED, &decoded);
  }
  return !decoded.empty();
}

}  // namespace

bool decodeWithCodecs(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  if (bytes.empty() || bytes.size() > INT_MAX) return false;
  cv::Mat decoded;
  decoded.allocator = hugePageAllocator();
  if (!decodeByFormat(bytes, decoded) || decoded.channels() > 4 ||
      !withinPixelCap(decoded.cols, decoded.rows)) {
    return false;
  }
  out = std::move(decoded);
  return true;
}

}  // namespace imageio::detail

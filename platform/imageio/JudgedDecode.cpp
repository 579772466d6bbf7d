#include "JudgedDecode.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <opencv2/core/utils/logger.hpp>

#include "HeaderSource.h"

namespace imageio::detail {
namespace {

// The codecs' memory is spent by now: this only keeps a picture of another size than was judged
// from reaching callers that sized their work by the judgement.
bool decodedAsJudged(const cv::Mat& decoded, const PixelSize& declared) {
  const std::uint64_t width = std::uint64_t(decoded.cols), height = std::uint64_t(decoded.rows);
  const bool turned = width == declared.height && height == declared.width;  // EXIF or TIFF orientation
  if ((width == declared.width && height == declared.height) || turned) return true;
  std::fprintf(stderr, "image refused: decoded at %d x %d, its header declares %llu x %llu\n", decoded.cols,
               decoded.rows, static_cast<unsigned long long>(declared.width),
               static_cast<unsigned long long>(declared.height));
  return false;
}

}  // namespace

bool decodeWithHeader(std::span<const std::uint8_t> bytes, cv::Mat& decoded) {
  HeaderSource source(bytes);
  const auto declared = judged(source);
  if (!declared) return false;
  if (const std::string why = scanRefusalOf(bytes); !why.empty()) {
    std::fprintf(stderr, "image refused: %s\n", why.c_str());
    return false;
  }
  return decodeWithCodecs(bytes, decoded) && decodedAsJudged(decoded, *declared);
}

// OpenCV reads these when asked: EXR support at the first EXR file, so setting it here is in
// time; its own pixel cap already when the library loads, so ours is enforced from the headers.
void configureCodecs() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", std::to_string(kMaxPixels).c_str(), 1);
    // A hostile file can make a codec warn once per packet: millions of lines, and minutes spent
    // writing them. Its errors still show; a level the user sets is kept.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
      cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    }
  });
}

}  // namespace imageio::detail

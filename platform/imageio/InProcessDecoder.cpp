/*
 * Decodes file bytes held in memory: decodeJudged tries the raw decoder on the raw route, then the
 * header-judged codecs, and decodeImage copies the result into an RGBA Image.
 */
#include "InProcessDecoder.h"

#include <exception>

#include "JudgedDecode.h"

namespace imageio::detail {

bool decodeJudged(std::span<const std::uint8_t> bytes, bool rawRoute, cv::Mat& decoded) {
  configureCodecs();
  if (rawRoute) {
    switch (decodeRaw(bytes, decoded)) {
      case RawResult::Decoded: return true;
      case RawResult::Failed: return false;
      // Bytes the raw decoder does not recognise fall through to the codecs.
      case RawResult::NotRaw: break;
    }
  }
  return decodeWithHeader(bytes, decoded);
}

}  // namespace imageio::detail

namespace imageio {

bool decodeImage(std::span<const std::uint8_t> bytes, std::string_view fileName, Image& out) {
  try {
    cv::Mat decoded;
    if (!detail::decodeJudged(bytes, detail::hasRawExtension(fileName), decoded)) return false;
    // Built locally so out changes only on success.
    Image image;
    image.width = decoded.cols;
    image.height = decoded.rows;
    image.rgba.resize(std::size_t(image.width) * image.height * 4);
    detail::writeRgba(decoded, image.rgba.data(), {});
    out = std::move(image);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace imageio

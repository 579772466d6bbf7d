// Picture files: the header size readers, then the decoder, which must refuse or decode at the
// size the header declared (turned, for an EXIF orientation).

#include <cstdint>
#include <span>

#include "Decoders.h"
#include "ImageDecoder.h"
#include "InProcessDecoder.h"

namespace {

void expectDeclared(std::uint64_t width, std::uint64_t height, const imageio::detail::PixelSize& declared) {
  const bool same = width == declared.width && height == declared.height;
  const bool turned = width == declared.height && height == declared.width;
  if (!same && !turned) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto declared = imageio::detail::headerSize(bytes);
  imageio::Image image;
  if (imageio::decodeImage(bytes, "input", image)) {
    if (!declared) __builtin_trap();  // decoded without a size check
    expectDeclared(std::uint64_t(image.width), std::uint64_t(image.height), *declared);
  }
  // The decoder refuses a picture the codecs decode at another size than its header declares:
  // the codecs are asked themselves, so that the header reader's disagreement still shows. Only
  // what the decoder would hand them: a JPEG of thousands of scans costs seconds to decode.
  if (declared && imageio::detail::refusalOf(*declared, bytes, size).empty() &&
      imageio::detail::scanRefusalOf(bytes).empty()) {
    cv::Mat decoded;
    try {
      imageio::detail::decodeWithCodecs(bytes, decoded);
    } catch (const std::exception&) {
      return 0;
    }
    if (!decoded.empty()) expectDeclared(std::uint64_t(decoded.cols), std::uint64_t(decoded.rows), *declared);
  }
  return 0;
}

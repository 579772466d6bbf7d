// Picture files: the header size readers, then the decoder for pictures small enough that one
// input stays quick (the decoder's own cap is far above what a fuzzing run can afford per input).

#include <cstdint>
#include <span>

#include "Decoders.h"
#include "ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto declared = imageio::detail::headerSize(bytes);
  const bool small = declared && declared->width * declared->height <= (1u << 20) &&
                     declared->width <= (1u << 16) && declared->height <= (1u << 16);
  if (!small) return 0;
  imageio::Image image;
  if (imageio::decodeImage(bytes, "input", image)) {
    // What the decoder gives must be the size the header promised (turned, for an EXIF
    // orientation).
    const std::uint64_t w = std::uint64_t(image.width), h = std::uint64_t(image.height);
    const bool same = w == declared->width && h == declared->height;
    const bool turned = w == declared->height && h == declared->width;
    if (!same && !turned) __builtin_trap();
  }
  return 0;
}

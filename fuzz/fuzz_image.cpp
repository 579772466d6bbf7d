// Picture files: the header size readers, then the decoder, which must refuse or decode at the
// size the header declared (turned, for an EXIF orientation).

#include <cstdint>
#include <span>

#include "Decoders.h"
#include "ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto declared = imageio::detail::headerSize(bytes);
  imageio::Image image;
  if (!imageio::decodeImage(bytes, "input", image)) return 0;
  if (!declared) __builtin_trap();  // decoded without a size check
  const std::uint64_t w = std::uint64_t(image.width), h = std::uint64_t(image.height);
  const bool same = w == declared->width && h == declared->height;
  const bool turned = w == declared->height && h == declared->width;
  if (!same && !turned) __builtin_trap();
  return 0;
}

#pragma once
// Internals of the image decoder: the size check and the two decoding routes.

#include <cstdint>
#include <optional>
#include <span>

#include "ImageDecoder.h"

namespace imageio::detail {

struct PixelSize {
  std::uint64_t width = 0, height = 0;
};

// The size a file declares in its header, read without decoding, for every format the codecs
// decode; nullopt for any other data or a header cut short.
std::optional<PixelSize> headerSize(std::span<const std::uint8_t> bytes);

bool withinPixelCap(std::uint64_t width, std::uint64_t height);

// JPEG through the codecs with its EXIF orientation applied, every other format unchanged.
bool decodeWithCodecs(std::span<const std::uint8_t> bytes, Image& out);

enum class RawResult { Decoded, NotRaw, Failed };
// NotRaw: the camera raw decoder does not know the data, so the codecs may try it.
RawResult decodeRaw(std::span<const std::uint8_t> bytes, Image& out);

}  // namespace imageio::detail

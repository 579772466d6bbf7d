#pragma once
// The program's one image encoder, the counterpart of the decoder: every composite a user saves
// goes through it, so every format sees the same pixels.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ImageDecoder.h"

namespace imageio {

// Encodes straight RGBA, top row first, into out (replaced). type is a lower-case file type:
//   "png"  8-bit RGBA, alpha kept
//   "jpg"  baseline JPEG at quality 90, alpha dropped
//   "bmp"  24-bit, alpha dropped
//   "tiff" 8-bit RGB when every pixel is opaque, else RGBA with the alpha marked unassociated
//   "gif"  one frame of at most 256 colours (our own quantiser); alpha below 128 is transparent
// False for another type, an empty or inconsistent image, or a codec failure; out is then empty.
bool encodeImage(const Image& image, std::string_view type, std::vector<std::uint8_t>& out);

}  // namespace imageio

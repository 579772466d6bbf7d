#pragma once
// Internals of the image encoder: the writer of each route.

#include <cstdint>
#include <vector>

#include "ImageDecoder.h"

namespace imageio::detail {

// One GIF89a frame of the picture through the palette quantiser; false when giflib fails.
bool encodeGif(const Image& image, std::vector<std::uint8_t>& out);

// A TIFF of the picture: RGB when it is opaque, else RGBA with the alpha marked unassociated;
// false when libtiff fails.
bool encodeTiff(const Image& image, std::vector<std::uint8_t>& out);

}  // namespace imageio::detail

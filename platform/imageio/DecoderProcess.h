#pragma once
// One picture decoded by a decoder helper process, under decoderLimits(): what the program sees
// of it is its pixels or why there are none.

#include "DecodedPixels.h"
#include "ImageDecoder.h"

namespace imageio::detail {

struct HelperDecode {
  // None when decoded; Undecodable, or MemoryLimit, TimeLimit, DecoderFailed, DecoderKilled or
  // NoDecoder.
  Refusal refusal{.reason = Refusal::Reason::Undecodable};
  int width = 0, height = 0;          // of the pixels, width * height * 4 bytes
  int fullWidth = 0, fullHeight = 0;  // the picture's own size, before it was fitted
  DecodedPixels pixels;
};

// Decodes the regular file open on source, its rows written in layout; fitSide > 0: scaled to
// fit as fitSize does. rawRoute: the file's name says camera raw.
HelperDecode decodeInHelper(int source, bool rawRoute, PixelLayout layout, int fitSide);

}  // namespace imageio::detail

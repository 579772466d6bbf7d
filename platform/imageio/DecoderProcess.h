#pragma once
// One picture decoded by a decoder helper process, under decoderLimits(): what the program sees
// of it is its pixels or why there are none. The helper gets memory for exactly the pixels the
// program judged, and an answer of any other size, or with pixels the decoder could still write,
// is a refusal.

#include <optional>

#include "DecodedPixels.h"
#include "Decoders.h"
#include "ImageDecoder.h"

namespace imageio::detail {

struct HelperDecode {
  // None when decoded; Undecodable, or MemoryLimit, TimeLimit, DecoderFailed, DecoderKilled,
  // DecoderStalled, Unconfined or NoDecoder.
  Refusal refusal{.reason = Refusal::Reason::Undecodable};
  int width = 0, height = 0;          // of the pixels, width * height * 4 bytes
  int fullWidth = 0, fullHeight = 0;  // the picture's own size, before it was fitted
  DecodedPixels pixels;
};

// What the program judged of a picture before a decoder gets it: what the decoder's answer and
// its end are taken against.
struct JudgedPicture {
  // As its header declares it, before any orientation; camera raw data as the raw decoder
  // develops it, turned already.
  PixelSize size;
  bool rawRoute = false;    // identified as camera raw
  bool turns = false;       // its header's orientation swaps its sides as it is decoded
  bool readByPath = false;  // a format the codecs read only from a file
};

// Decodes the regular file open on source, its rows written in layout; fitSide > 0: scaled to
// fit as fitSize does.
HelperDecode decodeInHelper(int source, const JudgedPicture& picture, PixelLayout layout, int fitSide);

struct RawIdentification {
  Refusal refusal{.reason = Refusal::Reason::Undecodable};  // None when the helper answered
  std::optional<PixelSize> size;  // the size the raw decoder develops it to, for camera raw data
};

// Asks the helper whether the file open on source is camera raw data, and its size: only the
// decoder lets the raw library read the file. A size over the pixel cap is Undecodable.
// readByPath: the file's first bytes are of a format the codecs read only from a file.
RawIdentification identifyInHelper(int source, bool readByPath);

}  // namespace imageio::detail

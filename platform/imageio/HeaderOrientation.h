#pragma once
// Whether the orientation a picture's header carries turns it a quarter as it is decoded, its
// sides swapped: the program takes a decoder's answer of the turned size only then. Read as the
// decoders read it, within what HeaderSource may read of the file; nothing is decoded.

namespace imageio::detail {

class HeaderSource;

// A JPEG whose EXIF orientation (the codecs take the first APP1 segment's) or a TIFF whose first
// directory's orientation tag is 5 to 8: transposed, turned a quarter either way, or transversed.
// False for every other format, whatever metadata it carries: its decoder applies none.
bool turnedAQuarter(HeaderSource& source);

}  // namespace imageio::detail

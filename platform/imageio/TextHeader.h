#pragma once
// The text headers of picture formats (portable maps, Radiance), read byte for byte as their
// codecs read them: where the two read a header differently, the size judged is not the size
// decoded. Each reader takes the file's first bytes; a header that runs past them is no header.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Decoders.h"

namespace imageio::detail {

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0);

// P1 to P6: numbers after blanks and comments (from '#' to the next \n or \r); the byte that
// ends a number is taken with it, whatever it is.
std::optional<PixelSize> netpbmSize(std::span<const std::uint8_t> b);

// P7: lines of a keyword and its value up to ENDHDR. Only a plain form is judged: a keyword the
// codec does not know, one given twice, or a value it could read another way is refused.
std::optional<PixelSize> pamSize(std::span<const std::uint8_t> b);

// PF and Pf: a line break, then words up to the next blank, each read as atoi reads it.
std::optional<PixelSize> pfmSize(std::span<const std::uint8_t> b);

// Radiance: lines read in pieces of at most 127 bytes, as fgets with a 128-byte buffer reads
// them. The header ends at the piece "FORMAT=32-bit_rle_rgbe\n" (no piece before it may begin
// with a line break), then at the first piece that is a line break alone; the next piece is
// the resolution, "-Y <height> +X <width>", as sscanf reads it.
std::optional<PixelSize> radianceSize(std::span<const std::uint8_t> b);

}  // namespace imageio::detail

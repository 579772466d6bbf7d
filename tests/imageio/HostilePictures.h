#pragma once
// Tiny files whose headers honestly declare huge pictures, inside the pixel cap: the header checks
// pass them, yet the codecs build their whole internal state for the declared size however short
// the data is. Each is written by hand from its format's public description, except the TIFF,
// written with libtiff (which must have zstd).

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using FileBytes = std::vector<std::uint8_t>;

// Each writer takes the size to declare; hostilePictures() gives the hostile ones, which the header
// checks pass. Smaller ones are the same file at a size that decodes at once.

// Four components, progressive: its one scan (DC, all components) ends after a few bytes, and the
// file with it.
FileBytes progressiveCmykJpegCutShort(std::uint32_t width, std::uint32_t height);

// Raw JPEG 2000 codestreams of three components, five decomposition levels and one tile of empty
// packets: code-blocks of 4 x 4, or the smallest precincts (2 x 2, 1 x 1 at the lowest
// resolution) with code-blocks of 64 x 64, whose packets end after 8 bytes.
FileBytes jpeg2000TinyCodeBlocks(std::uint32_t width, std::uint32_t height);
FileBytes jpeg2000TinyPrecincts(std::uint32_t width, std::uint32_t height);

// A lossless WebP (sides up to 16384) whose prefix codes each hold one symbol: every pixel is
// decoded, opaque black, without reading a bit.
FileBytes losslessWebpOneColour(std::uint32_t width, std::uint32_t height);

// An 8-bit BMP coded RLE8, its data the end-of-bitmap code alone.
FileBytes rle8BmpEndingAtOnce(std::uint32_t width, std::uint32_t height);

// A TIFF of 16-bit grey and alpha, zstd-compressed zeros in strips of 256 rows.
FileBytes zstdGreyAlphaTiff(std::uint32_t width, std::uint32_t height);

// One class of hostile file: the name it is handed over as (the extension the program accepts,
// not always its format's), the size its header declares, and its writer.
struct HostilePicture {
  std::string fileName;
  std::uint32_t width = 0, height = 0;
  FileBytes (*write)(std::uint32_t width, std::uint32_t height) = nullptr;
  // Refused from its header after all: the JPEG 2000 packet bound counts its precincts.
  bool refusedByHeader = false;
  FileBytes bytes() const { return write(width, height); }
};
const std::vector<HostilePicture>& hostilePictures();

}  // namespace fixtures

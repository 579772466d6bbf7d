#pragma once
// JPEG markers as the JPEG library reads them, for the walks over a file's segments: the size
// check's walk to the frame header (HeaderSize.cpp) and the walk over the scans (JpegScans.cpp).
// A marker is 0xFF and a code; 0xFF before it is fill. Segments other than the standalone ones
// carry a 16-bit big-endian length that counts itself, not the marker.

#include <cstdint>

namespace imageio::detail {

inline constexpr std::uint8_t kJpegStartOfScan = 0xDA;
inline constexpr std::uint8_t kJpegEndOfImage = 0xD9;

// Codes without a length: TEM, the restart markers, a repeated SOI; 0x00 is a stuffed 0xFF, no
// marker at all.
constexpr bool jpegStandsAlone(std::uint8_t code) {
  return code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8);
}

// SOF0 to SOF15, less DHT, JPG and DAC, which share their range.
constexpr bool jpegStartsFrame(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Of a frame's code: SOF9 and above code arithmetically; SOF2, 6, 10 and 14 progressively.
constexpr bool jpegFrameIsArithmetic(std::uint8_t code) { return code >= 0xC9; }
constexpr bool jpegFrameIsProgressive(std::uint8_t code) { return (code & 0x03) == 2; }

}  // namespace imageio::detail

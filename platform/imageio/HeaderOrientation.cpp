#include "HeaderOrientation.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "ByteOrder.h"
#include "HeaderSource.h"
#include "JpegMarkers.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint8_t kJpegApp1 = 0xE1;
// "Exif" and two zeros before the TIFF structure, stepped over unread by the codecs.
constexpr std::uint64_t kExifNameBytes = 6;
// As many as the size's walk takes before the frame header.
constexpr std::size_t kMaxJpegSegments = 65536;

// 1 to 4 keep the sides, flipped or turned half round.
bool swapsSides(std::uint32_t orientation) { return orientation >= 5 && orientation <= 8; }

// A TIFF structure at base (the file's start, or EXIF within its segment), whose first directory
// lies before end. Any orientation entry counts, read as a short as the EXIF reader reads it or as
// the long it may be stored as: a second one the decoder ignores only widens what is taken.
bool tiffTurns(HeaderSource& s, std::uint64_t base, std::uint64_t end) {
  const Bytes header = s.at(base, 8);
  if (header.size() < 8 || header[0] != header[1] || (header[0] != 'I' && header[0] != 'M')) return false;
  const bool little = header[0] == 'I';
  const auto u16 = [&](Bytes b, std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  const auto u32 = [&](Bytes b, std::size_t at) { return little ? le32(b, at) : be32(b, at); };
  if (u16(header, 2) != 42) return false;
  const std::uint64_t directory = base + u32(header, 4);
  const Bytes countBytes = s.at(directory, 2);
  if (countBytes.size() < 2) return false;
  const std::size_t count = u16(countBytes, 0);
  if (directory + 2 + 12 * count > end) return false;
  const Bytes entries = s.at(directory + 2, 12 * count);
  if (entries.size() < 12 * count) return false;
  for (std::size_t at = 0; at < entries.size(); at += 12) {
    if (u16(entries, at) != kOrientationTag) continue;
    if (swapsSides(u16(entries, at + 8)) || (u16(entries, at + 2) == 4 && swapsSides(u32(entries, at + 8)))) {
      return true;
    }
  }
  return false;
}

// Segments stepped over by their lengths, as in the size's walk, up to the first scan: the codecs
// take the first APP1 segment wherever it lies before it.
bool jpegTurns(HeaderSource& s) {
  std::uint64_t pos = 2;
  for (std::size_t segments = 0; segments < kMaxJpegSegments; ++segments) {
    Bytes m = s.exactly(pos, 4);
    while (m.size() >= 2 && (m[0] != 0xFF || m[1] == 0xFF)) m = s.at(++pos, 4);
    if (m.size() < 2) return false;
    const std::uint8_t marker = m[1];
    pos += 2;
    if (jpegStandsAlone(marker)) continue;
    if (marker == kJpegEndOfImage || marker == kJpegStartOfScan || m.size() < 4) return false;
    const std::uint64_t length = be16(m, 2);
    if (marker == kJpegApp1) {
      return length >= 2 + kExifNameBytes && tiffTurns(s, pos + 2 + kExifNameBytes, pos + length);
    }
    pos += length;
  }
  return false;
}

}  // namespace

bool turnedAQuarter(HeaderSource& source) {
  const Bytes head = source.head();
  if (startsWith(head, "\xFF\xD8\xFF")) return jpegTurns(source);
  if (startsWith(head, std::string_view("II*\0", 4)) || startsWith(head, std::string_view("MM\0*", 4))) {
    return tiffTurns(source, 0, source.size());
  }
  return false;
}

}  // namespace imageio::detail

// The scans of a JPEG, counted in its bytes before they go to the codecs, and whether the picture
// reaches its end: the codecs decode a file cut short without a word, the missing blocks smeared
// from the last one read.

#include <cstring>
#include <string>

#include "ByteOrder.h"
#include "Decoders.h"
#include "JpegMarkers.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::size_t nextFF(Bytes b, std::size_t pos) {
  const void* ff = pos < b.size() ? std::memchr(b.data() + pos, 0xFF, b.size() - pos) : nullptr;
  return ff ? std::size_t(static_cast<const std::uint8_t*>(ff) - b.data()) : b.size();
}

// Where a scan's entropy-coded data ends: at the next marker, past stuffed bytes (FF 00), restart
// markers and fill.
std::size_t endOfScanData(Bytes b, std::size_t pos) {
  while ((pos = nextFF(b, pos)) + 1 < b.size()) {
    const std::uint8_t code = b[pos + 1];
    if (code == 0xFF) ++pos;
    else if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) pos += 2;
    else return pos;
  }
  return b.size();
}

struct JpegWalk {
  std::size_t scans = 0;
  bool ended = false;  // at an end-of-image marker, before the bytes ran out
};

JpegWalk walk(Bytes b) {
  JpegWalk found;
  std::size_t pos = 2;
  // Segments are stepped over by their lengths, so that a thumbnail inside one (EXIF) is not
  // counted; the picture ends at its first end-of-image, as the decoder's does (previews follow).
  while ((pos = nextFF(b, pos)) + 1 < b.size()) {
    const std::uint8_t code = b[pos + 1];
    pos += code == 0xFF ? 1 : 2;
    if (code == 0xFF || jpegStandsAlone(code)) continue;
    if (code == kJpegEndOfImage) {
      found.ended = true;
      break;
    }
    if (pos + 2 > b.size()) break;
    pos += be16(b, pos);
    if (code != kJpegStartOfScan) continue;
    ++found.scans;
    pos = endOfScanData(b, pos);
  }
  return found;
}

}  // namespace

std::size_t jpegScanCount(Bytes b) { return walk(b).scans; }

std::string scanRefusalOf(Bytes bytes) {
  if (!startsWith(bytes, "\xFF\xD8\xFF")) return {};
  const JpegWalk jpeg = walk(bytes);
  if (jpeg.scans > kMaxJpegScans)
    return "a JPEG of " + std::to_string(jpeg.scans) + " scans exceeds " + std::to_string(kMaxJpegScans) + " scans";
  // Data cut right after its last scan cannot be told from whole data whose end marker is missing
  // without decoding the scan: both are refused.
  if (!jpeg.ended) return "a JPEG cut short: its data ends before its end-of-image marker";
  return {};
}

}  // namespace imageio::detail

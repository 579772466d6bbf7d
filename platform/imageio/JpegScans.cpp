// The scans of a JPEG, walked in its bytes before they go to the codecs: how many there are, and,
// for a picture whose data ends without its end-of-image marker, whether every scan its frame
// needs has begun. Whether the last one's data then holds every block only decoding tells
// (JpegDecoder.cpp).

#include <array>
#include <cstring>
#include <string>
#include <vector>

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

// Coefficients Ss to Se of a block, as bits 0 to 63; first <= last <= 63.
std::uint64_t coefficients(unsigned first, unsigned last) {
  const std::uint64_t upToLast = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
  return upToLast & ~((std::uint64_t{1} << first) - 1);
}

struct JpegWalk {
  std::size_t scans = 0;
  bool ended = false;  // at an end-of-image marker, before the bytes ran out
  // Of the first frame: its coding, its components, and by component identifier the
  // coefficients that a scan has coded to their last bit: a sequential scan all of them, a
  // progressive one those from Ss to Se once its successive approximation is down to bit 0.
  bool arithmetic = false, progressive = false;
  std::vector<std::uint8_t> components;
  std::array<std::uint64_t, 256> finished{};

  void frame(std::uint8_t code, Bytes segment) {
    if (!components.empty() || segment.size() < 8) return;
    arithmetic = jpegFrameIsArithmetic(code);
    progressive = jpegFrameIsProgressive(code);
    for (std::size_t at = 8; at < 8 + 3 * std::size_t(segment[7]) && at < segment.size(); at += 3) {
      components.push_back(segment[at]);
    }
  }

  void scan(Bytes segment) {
    if (segment.size() < 3) return;
    const std::size_t count = segment[2], selection = 3 + 2 * count;
    if (segment.size() < selection + 3) return;
    const unsigned first = segment[selection], last = segment[selection + 1], low = segment[selection + 2] & 0x0F;
    // A band past a block's 64 coefficients, or one that ends before it starts, is malformed: the
    // decoder refuses it, and it finishes nothing here.
    if (progressive && (low != 0 || first > last || last > 63)) return;
    const std::uint64_t coded = progressive ? coefficients(first, last) : ~std::uint64_t{0};
    for (std::size_t i = 0; i < count; ++i) finished[segment[3 + 2 * i]] |= coded;
  }

  bool everyCoefficientFinished() const {
    if (components.empty()) return false;
    for (const std::uint8_t id : components)
      if (finished[id] != ~std::uint64_t{0}) return false;
    return true;
  }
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
    const Bytes segment = b.subspan(pos, std::min<std::size_t>(be16(b, pos), b.size() - pos));
    pos += be16(b, pos);
    if (jpegStartsFrame(code)) found.frame(code, segment);
    if (code != kJpegStartOfScan) continue;
    ++found.scans;
    found.scan(segment);
    pos = endOfScanData(b, pos);
  }
  return found;
}

}  // namespace

std::size_t jpegScanCount(Bytes b) { return walk(b).scans; }

bool jpegEndsAtItsMarker(Bytes bytes) { return walk(bytes).ended; }

std::string scanRefusalOf(Bytes bytes) {
  if (!startsWith(bytes, "\xFF\xD8\xFF")) return {};
  const JpegWalk jpeg = walk(bytes);
  if (jpeg.scans > kMaxJpegScans)
    return "a JPEG of " + std::to_string(jpeg.scans) + " scans exceeds " + std::to_string(kMaxJpegScans) + " scans";
  if (jpeg.ended) return {};
  // Arithmetic decoders read past the end of their data as zeros without a word: data that runs
  // out inside a scan cannot be told from whole data there.
  if (jpeg.arithmetic) return "an arithmetic-coded JPEG without its end-of-image marker: it may be cut short";
  if (!jpeg.everyCoefficientFinished()) return "a JPEG cut short: its data ends before its last scan";
  return {};
}

}  // namespace imageio::detail

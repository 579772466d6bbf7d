// PNG files cut down to the chunks the codecs use. libpng warns on standard error, past any log
// level of ours, of every ancillary chunk it finds damaged, repeated or beyond its chunk count: a
// file of small chunks makes a line of each, millions of lines from a few megabytes. A critical
// chunk it cannot use ends the decode with one error, so those all stay.

#include <zlib.h>

#include "ByteOrder.h"
#include "Decoders.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

bool intact(std::span<const std::uint8_t> chunk) {
  const std::size_t body = chunk.size() - 8;  // type and data, between the length and the CRC
  return crc32(0, chunk.data() + 4, uInt(body)) == be32(chunk, 4 + body);
}

}  // namespace

bool pngWithoutUnusedChunks(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& kept) {
  constexpr std::size_t kSignature = 8;
  std::vector<std::span<const std::uint8_t>> chunks;
  bool dropped = false, transparency = false, exif = false;
  std::size_t pos = kSignature, size = kSignature;
  while (pos + 12 <= png.size()) {
    const std::uint32_t length = be32(png, pos);
    if (length > png.size() - pos - 12) break;  // damaged or cut short: libpng says so, once
    const auto chunk = png.subspan(pos, 12 + std::size_t(length));
    pos += chunk.size();
    const bool isTransparency = startsWith(chunk, "tRNS", 4), isExif = startsWith(chunk, "eXIf", 4);
    bool used = !(chunk[4] & 0x20);  // critical
    if (isTransparency || isExif) {
      bool& seen = isTransparency ? transparency : exif;
      used = !seen && intact(chunk);
      seen = seen || used;
    }
    if (!used) {
      dropped = true;
      continue;
    }
    chunks.push_back(chunk);
    size += chunk.size();
    if (startsWith(chunk, "IEND", 4)) {
      dropped = dropped || pos < png.size();  // libpng reads nothing after it
      pos = png.size();
    }
  }
  if (!dropped) return false;
  kept.reserve(size + (png.size() - pos));
  kept.assign(png.begin(), png.begin() + kSignature);
  for (const auto& chunk : chunks) kept.insert(kept.end(), chunk.begin(), chunk.end());
  kept.insert(kept.end(), png.begin() + std::ptrdiff_t(pos), png.end());
  return true;
}

}  // namespace imageio::detail

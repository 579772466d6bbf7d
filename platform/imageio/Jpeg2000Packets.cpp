// The quality layers and packets of a JPEG 2000 codestream, counted from its main header: the
// image and tile sizes (SIZ) and the coding styles (COD, and COC for single components).

#include <algorithm>
#include <array>
#include <vector>

#include "ByteOrder.h"
#include "Decoders.h"
#include "HeaderSource.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kSiz = 0xFF51, kCod = 0xFF52, kCoc = 0xFF53, kStartOfTile = 0xFF90;
constexpr std::uint32_t kMaxLevels = 32;
// A tile-part names its tile in 16 bits.
constexpr std::uint64_t kMaxTiles = 65535;
// Steps of the count (components x resolutions x tiles along both sides) beyond which a file is
// not judged: four components in 65535 tiles at 33 resolutions take 9 million.
constexpr std::uint64_t kMaxCountingSteps = std::uint64_t{1} << 25;

// Decomposition levels and, for each resolution, the precinct size's exponents (PPx in the low
// four bits, PPy in the high ones).
struct Coding {
  std::uint32_t levels = 0;
  std::array<std::uint8_t, kMaxLevels + 1> precincts{};
};

// SPcod or SPcoc: levels, code-block sizes, style, transform, then the precincts when the style
// byte before them says so; without them a precinct spans 2^15 on either side.
std::optional<Coding> codingOf(Bytes b, bool ownPrecincts) {
  if (b.size() < 5 || b[0] > kMaxLevels) return std::nullopt;
  Coding c;
  c.levels = b[0];
  c.precincts.fill(0xFF);
  if (ownPrecincts) {
    if (b.size() < 5 + c.levels + 1) return std::nullopt;
    std::copy_n(b.begin() + 5, c.levels + 1, c.precincts.begin());
  }
  return c;
}

// The markers of the codestream syntax, and those of them a main header may hold.
bool inMainHeader(std::uint32_t marker) {
  return marker == 0xFF50 || (marker >= kSiz && marker <= 0xFF55) || (marker >= 0xFF57 && marker <= 0xFF58) ||
         (marker >= 0xFF5C && marker <= 0xFF60) || marker == 0xFF63 || marker == 0xFF64 ||
         (marker >= 0xFF74 && marker <= 0xFF78 && marker != 0xFF76);
}
bool knownMarker(std::uint32_t marker) {
  return inMainHeader(marker) || marker == 0xFF4F || marker == 0xFF61 || (marker >= kStartOfTile && marker <= 0xFF93) ||
         marker == 0xFFD9;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Along one side: the picture from start to end, tiles of tileSize from tileOrigin.
struct Side {
  std::uint64_t start, end, tileOrigin, tileSize;
  std::uint64_t tiles() const { return ceilDiv(end - tileOrigin, tileSize); }
};

// Precincts along one side of a component at a resolution, summed over the tiles: the tile cut
// to the picture, divided by the component's subsampling, then halved once a level below it.
std::uint64_t precinctsAlong(const Side& side, std::uint64_t subsampling, std::uint32_t shift, std::uint32_t exponent) {
  std::uint64_t sum = 0;
  for (std::uint64_t t = side.tileOrigin; t < side.end; t += side.tileSize) {
    const std::uint64_t from = ceilDiv(ceilDiv(std::max(t, side.start), subsampling), std::uint64_t{1} << shift);
    const std::uint64_t to =
        ceilDiv(ceilDiv(std::min(t + side.tileSize, side.end), subsampling), std::uint64_t{1} << shift);
    if (to > from) sum += ceilDiv(to, std::uint64_t{1} << exponent) - (from >> exponent);
  }
  return sum;
}

// a x b, held at just over the bound: only whether it passes matters past that.
std::uint64_t boundedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t bound) {
  const std::uint64_t over = bound + 1;
  return b != 0 && a > over / b ? over : std::min(over, a * b);
}

}  // namespace

std::optional<std::string> jpeg2000PacketRefusal(HeaderSource& s, std::uint64_t at, std::uint64_t* packetLimit) {
  // SOC, SIZ: length, capabilities, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz,
  // then each component's depth, XRsiz and YRsiz.
  const Bytes head = s.exactly(at + 2, 40);
  if (head.size() < 40 || be16(head, 0) != kSiz) return std::nullopt;
  const std::uint32_t componentCount = be16(head, 38);
  const std::uint32_t sizLength = be16(head, 2);
  if (componentCount == 0 || sizLength != 38 + 3 * componentCount) return std::nullopt;
  const Side across{be32(head, 14), be32(head, 6), be32(head, 30), be32(head, 22)};
  const Side down{be32(head, 18), be32(head, 10), be32(head, 34), be32(head, 26)};
  for (const Side& side : {across, down}) {
    // The first tile holds the picture's first sample.
    if (side.start >= side.end || side.tileSize == 0 || side.tileOrigin > side.start ||
        side.tileOrigin + side.tileSize <= side.start) {
      return std::nullopt;
    }
  }
  if (across.tiles() * down.tiles() > kMaxTiles) return std::nullopt;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> subsampling(componentCount);
  {
    const Bytes components = s.at(at + 42, 3 * componentCount);
    if (components.size() < 3 * componentCount) return std::nullopt;
    for (std::uint32_t c = 0; c < componentCount; ++c) {
      subsampling[c] = {components[3 * c + 1], components[3 * c + 2]};
      if (subsampling[c].first == 0 || subsampling[c].second == 0) return std::nullopt;
    }
  }

  // The main header's segments up to the first tile-part.
  std::optional<Coding> coding;
  std::uint32_t layers = 0;
  std::vector<std::optional<Coding>> ownCoding(componentCount);
  bool skipping = false;
  for (std::uint64_t pos = at + 4 + sizLength;;) {
    const Bytes m = s.exactly(pos, 4);
    if (m.size() < 2) return std::nullopt;
    const std::uint32_t marker = be16(m, 0);
    // Past a marker it does not know, the decoder reads two bytes at a time up to one it knows.
    if (!knownMarker(marker)) {
      if (!skipping && m[0] != 0xFF) return std::nullopt;
      skipping = true;
      pos += 2;
      continue;
    }
    skipping = false;
    if (marker == kStartOfTile) break;
    if (!inMainHeader(marker) || m.size() < 4) return std::nullopt;
    const std::uint32_t length = be16(m, 2);
    if (length < 2) return std::nullopt;
    if (marker == kCod || marker == kCoc) {
      const Bytes b = s.at(pos + 4, length - 2);
      if (b.size() < length - 2u) return std::nullopt;
      if (marker == kCod) {
        // Scod, progression order, layers, colour transform, then SPcod.
        if (coding || b.size() < 5) return std::nullopt;
        layers = be16(b, 2);
        coding = codingOf(b.subspan(5), b[0] & 1);
        if (!coding || layers == 0) return std::nullopt;
      } else {
        // Ccoc (two bytes past 256 components), Scoc, then SPcoc.
        const std::size_t indexBytes = componentCount > 256 ? 2 : 1;
        if (b.size() < indexBytes + 1) return std::nullopt;
        const std::uint32_t c = indexBytes == 2 ? be16(b, 0) : b[0];
        if (c >= componentCount || ownCoding[c]) return std::nullopt;
        ownCoding[c] = codingOf(b.subspan(indexBytes + 1), b[indexBytes] & 1);
        if (!ownCoding[c]) return std::nullopt;
      }
    }
    pos += 2 + length;
  }
  if (!coding) return std::nullopt;

  const std::uint64_t bound = std::max(kMaxJpeg2000Packets, (across.end - across.start) *
                                                                 (down.end - down.start) / kJpeg2000PixelsPerPacket);
  const std::uint64_t countingSteps = std::uint64_t(componentCount) * (kMaxLevels + 1) * (across.tiles() + down.tiles());
  if (countingSteps > kMaxCountingSteps) {
    return "a JPEG 2000 of " + std::to_string(componentCount) + " components in " +
           std::to_string(across.tiles() * down.tiles()) + " tiles is too large to judge";
  }
  // A layer has a packet for each precinct of each resolution of each component.
  std::uint64_t perLayer = 0;
  for (std::uint32_t c = 0; c < componentCount && perLayer <= bound; ++c) {
    const Coding& own = ownCoding[c] ? *ownCoding[c] : *coding;
    for (std::uint32_t r = 0; r <= own.levels && perLayer <= bound; ++r) {
      const std::uint32_t shift = own.levels - r;
      perLayer += boundedProduct(precinctsAlong(across, subsampling[c].first, shift, own.precincts[r] & 0x0F),
                                 precinctsAlong(down, subsampling[c].second, shift, own.precincts[r] >> 4), bound);
    }
  }
  if (boundedProduct(layers, perLayer, bound) > bound) {
    if (packetLimit) *packetLimit = bound;
    return "a JPEG 2000 of more than " + std::to_string(bound) +
           " packets (quality layers x resolutions x components x precincts)";
  }
  // Within the packet bound but past the layer bound: the most packets it may have are those of
  // the most layers, and it has more.
  if (layers > kMaxJpeg2000Layers) {
    if (packetLimit) *packetLimit = kMaxJpeg2000Layers * perLayer;
    return "a JPEG 2000 of " + std::to_string(layers) + " quality layers exceeds " +
           std::to_string(kMaxJpeg2000Layers) + " layers";
  }
  return std::string();
}

}  // namespace imageio::detail

// A JPEG 2000's quality layers and packets are counted from its main header before it is decoded:
// the decoder passes over every packet however little it holds, so a tiny file of tens of
// thousands of layers costs seconds. Either bound is told the user as too many packets, with the
// most the picture may have. Codestreams built here hold no coded data: only their headers are
// judged.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Decoders.h"
#include "HeaderSource.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imageio::detail::headerSize;

void put16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// One component's own coding style (COC).
struct OwnCoding {
  std::uint8_t component = 0;
  std::uint8_t levels = 0;
  std::vector<std::uint8_t> precincts;  // PPy << 4 | PPx a resolution; none for the default
};

struct Codestream {
  std::uint32_t width = 48, height = 40;
  std::uint32_t tileWidth = 0, tileHeight = 0;  // 0: one tile
  std::vector<std::uint8_t> subsampling = {1, 1, 1};  // a component's, across (and down, unless given)
  std::vector<std::uint8_t> subsamplingDown;
  std::uint16_t layers = 1;
  std::uint8_t levels = 5;
  std::vector<std::uint8_t> precincts;
  std::optional<OwnCoding> own;
  bool unknownMarker = false;  // before COD: the decoder steps over it two bytes at a time
};

// Segment bytes after a style byte: levels, 64 x 64 code-blocks, style, reversible transform,
// then the precincts.
void putCoding(Bytes& b, std::uint8_t levels, const std::vector<std::uint8_t>& precincts) {
  b.insert(b.end(), {levels, 4, 4, 0, 1});
  b.insert(b.end(), precincts.begin(), precincts.end());
}

Bytes codestream(const Codestream& c) {
  Bytes b = {0xFF, 0x4F, 0xFF, 0x51};
  const std::uint32_t components = std::uint32_t(c.subsampling.size());
  put16(b, 38 + 3 * components);
  put16(b, 0);
  for (std::uint32_t v : {c.width, c.height, 0u, 0u, c.tileWidth ? c.tileWidth : c.width,
                          c.tileHeight ? c.tileHeight : c.height, 0u, 0u}) {
    put32(b, v);
  }
  put16(b, components);
  for (std::size_t i = 0; i < c.subsampling.size(); ++i)
    b.insert(b.end(), {7, c.subsampling[i], c.subsamplingDown.empty() ? c.subsampling[i] : c.subsamplingDown[i]});
  if (c.unknownMarker) b.insert(b.end(), {0xFF, 0xFF, 0xE1, 0xD3, 0x00, 0x43});
  put16(b, 0xFF52);
  put16(b, std::uint32_t(12 + c.precincts.size()));
  b.push_back(c.precincts.empty() ? 0 : 1);
  b.push_back(0);  // layer-resolution-component-position
  put16(b, c.layers);
  b.push_back(components >= 3);
  putCoding(b, c.levels, c.precincts);
  if (c.own) {
    put16(b, 0xFF53);
    put16(b, std::uint32_t(9 + c.own->precincts.size()));
    b.push_back(c.own->component);
    b.push_back(c.own->precincts.empty() ? 0 : 1);
    putCoding(b, c.own->levels, c.own->precincts);
  }
  put16(b, 0xFF5C);  // QCD: no quantisation, guard bits only
  put16(b, 4);
  b.insert(b.end(), {0x40, 0x40});
  put16(b, 0xFF90);  // a tile-part of no data
  put16(b, 10);
  put32(b, 0);
  put32(b, 14);
  b.insert(b.end(), {0, 1});
  b.insert(b.end(), {0xFF, 0x93, 0xFF, 0xD9});
  return b;
}

// The codestream in a JP2 file: signature, file type, header (image header only), codestream.
Bytes inJp2(const Codestream& c) {
  const Bytes stream = codestream(c);
  Bytes b = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  put32(b, 20);
  b.insert(b.end(), {'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  put32(b, 8 + 22);
  b.insert(b.end(), {'j', 'p', '2', 'h'});
  put32(b, 22);
  b.insert(b.end(), {'i', 'h', 'd', 'r'});
  put32(b, c.height);
  put32(b, c.width);
  put16(b, std::uint32_t(c.subsampling.size()));
  b.insert(b.end(), {7, 7, 0, 0});
  put32(b, std::uint32_t(8 + stream.size()));
  b.insert(b.end(), {'j', 'p', '2', 'c'});
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

Codestream withLayers(std::uint16_t layers) {
  Codestream c;
  c.layers = layers;
  return c;
}

// One component, no decomposition, precincts of one sample: a packet a pixel.
Codestream precinctAPixel(std::uint32_t width, std::uint32_t height) {
  Codestream c;
  c.width = width;
  c.height = height;
  c.subsampling = {1};
  c.levels = 0;
  c.precincts = {0x00};
  return c;
}

Codestream tiled(std::uint32_t height) {
  Codestream c;  // 1000 layers x 5 resolutions x 2 components a tile, in tiles of 100 x 100
  c.width = 500;
  c.height = height;
  c.tileWidth = c.tileHeight = 100;
  c.subsampling = {1, 1};
  c.layers = 1000;
  c.levels = 4;
  return c;
}

Codestream subsampled() {
  Codestream c = precinctAPixel(400, 500);  // 200,000 packets, and a quarter of them
  c.subsampling = {1, 2};
  return c;
}

Codestream ownPrecinctsOnOneComponent() {
  Codestream c;  // 1 packet, and 250,000 for the second component
  c.width = c.height = 500;
  c.subsampling = {1, 1};
  c.levels = 0;
  c.own = OwnCoding{.component = 1, .levels = 0, .precincts = {0x00}};
  return c;
}

Codestream largestPicture(std::uint8_t precinctExponent) {
  Codestream c = precinctAPixel(16384, 16384);  // 2^28 pixels: 4,194,304 packets allowed
  c.precincts = {std::uint8_t(precinctExponent << 4 | precinctExponent)};
  return c;
}

// Across and down are counted apart. The pictures below are one sample high or wide, or have tiles
// narrower than a precinct: taking one side's precincts, subsampling or tiles for the other's, or
// both for one, counts them off the bound.

// One component, no decomposition, precincts of 2^ppx x 2^ppy samples.
Codestream precinctsOf(std::uint32_t width, std::uint32_t height, std::uint8_t ppx, std::uint8_t ppy) {
  Codestream c = precinctAPixel(width, height);
  c.precincts = {std::uint8_t(ppy << 4 | ppx)};
  return c;
}

Codestream subsampledBy(std::uint32_t width, std::uint32_t height, std::uint8_t across, std::uint8_t down) {
  Codestream c = precinctAPixel(width, height);
  c.subsampling = {across};
  c.subsamplingDown = {down};
  return c;
}

// Tiles 4 samples wide, precincts 16 high: 250 tiles of a precinct column each, 125 rows of
// precincts, 125,000 packets; tiles as wide as the picture and 4 high would give 500 rows.
Codestream narrowTallTiles() {
  Codestream c = precinctsOf(1000, 2000, 0, 4);
  c.tileWidth = 4;
  c.tileHeight = 2000;
  return c;
}

Codestream afterAnUnknownMarker(std::uint16_t layers) {
  Codestream c = withLayers(layers);
  c.unknownMarker = true;
  return c;
}

const std::string kLayersOver = "a JPEG 2000 of 1001 quality layers exceeds 1000 layers";
const std::string kPacketsOver =
    "a JPEG 2000 of more than 250000 packets (quality layers x resolutions x components x precincts)";

struct PacketCase {
  const char* name;
  Bytes bytes;
  std::string refusal;  // empty: judged by its size alone
  std::uint64_t limit = 0;  // the most packets the user is told of, when refused
};

std::vector<PacketCase> packetCases() {
  return {
      {"EncodersDefault", codestream({}), ""},
      {"LayersAtTheBound", codestream(withLayers(1000)), ""},
      // 18 packets a layer (6 resolutions of 3 components): 18018 of the 18000 that 1000 layers have.
      {"LayersOneOver", codestream(withLayers(1001)), kLayersOver, 18000},
      // 1,179,630 packets: over the packet bound before the layer bound.
      {"MostLayersTheSyntaxAllows", codestream(withLayers(65535)), kPacketsOver, 250000},
      {"PacketsAtTheBound", codestream(precinctAPixel(250000, 1)), ""},
      {"PacketsOneOver", codestream(precinctAPixel(250001, 1)), kPacketsOver, 250000},
      {"PacketsOfEveryTile", codestream(tiled(500)), ""},
      {"PacketsOfARowOfTilesMore", codestream(tiled(501)), kPacketsOver, 250000},
      {"SubsampledComponentHasFewerPrecincts", codestream(subsampled()), ""},
      {"ComponentsOwnPrecincts", codestream(ownPrecinctsOnOneComponent()), kPacketsOver, 250000},
      {"LargestPictureAtItsBound", codestream(largestPicture(3)), ""},
      {"LargestPictureOver",  codestream(largestPicture(2)),
       "a JPEG 2000 of more than 4194304 packets (quality layers x resolutions x components x precincts)", 4194304},
      // 250,000 precincts of 4 x 1 along 1,000,000 samples, a million of 1 x 4.
      {"PrecinctsWideAcrossAtTheBound", codestream(precinctsOf(1000000, 1, 2, 0)), ""},
      {"PrecinctsWideAcrossOneOver", codestream(precinctsOf(1000004, 1, 2, 0)), kPacketsOver, 250000},
      {"PrecinctsTallDownAtTheBound", codestream(precinctsOf(1, 1000000, 0, 2)), ""},
      {"PrecinctsTallDownOneOver", codestream(precinctsOf(1, 1000004, 0, 2)), kPacketsOver, 250000},
      {"SubsampledAcrossAtTheBound", codestream(subsampledBy(1000000, 1, 4, 1)), ""},
      {"SubsampledAcrossOneOver", codestream(subsampledBy(1000004, 1, 4, 1)), kPacketsOver, 250000},
      {"SubsampledDownAtTheBound", codestream(subsampledBy(1, 1000000, 1, 4)), ""},
      {"SubsampledDownOneOver", codestream(subsampledBy(1, 1000004, 1, 4)), kPacketsOver, 250000},
      {"NarrowTallTiles", codestream(narrowTallTiles()), ""},
      {"UnknownMarkerSteppedOver", codestream(afterAnUnknownMarker(1)), ""},
      {"LayersOneOverAfterAnUnknownMarker", codestream(afterAnUnknownMarker(1001)), kLayersOver, 18000},
      {"Jp2LayersAtTheBound", inJp2(withLayers(1000)), ""},
      {"Jp2LayersOneOver", inJp2(withLayers(1001)), kLayersOver, 18000},
      {"Jp2MostLayersTheSyntaxAllows", inJp2(withLayers(65535)), kPacketsOver, 250000},
  };
}

void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

class Jpeg2000Packets : public testing::TestWithParam<PacketCase> {};

TEST_P(Jpeg2000Packets, RefusedFromTheMainHeaderOverTheBound) {
  const PacketCase& c = GetParam();
  std::string why;
  imageio::Refusal refusal;
  imageio::detail::HeaderSource source(c.bytes);
  const auto size = headerSize(source, &why, &refusal);
  EXPECT_EQ(why, c.refusal);
  EXPECT_EQ(size.has_value(), c.refusal.empty());
  EXPECT_EQ(int(refusal.reason), int(c.limit ? imageio::Refusal::Reason::TooManyPackets : imageio::Refusal::Reason::None));
  EXPECT_EQ(refusal.limit, c.limit);
}

INSTANTIATE_TEST_SUITE_P(ImageDecoder, Jpeg2000Packets, testing::ValuesIn(packetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the user is told of a file refused for its layers: the packet reason, with the picture's
// size and the most packets it may have.
TEST(Jpeg2000Packets, TooManyLayersAreToldAsTooManyPackets) {
  const struct {
    std::uint16_t layers;
    std::uint64_t limit;
  } cases[] = {{65535, 250000}, {1001, 18000}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layers) + " layers");
    const std::string path = dir / "layers.jp2";
    fixtures::writeBytes(path, inJp2(withLayers(c.layers)));
    imageio::Image image;
    imageio::Refusal why;
    EXPECT_FALSE(imageio::readImage(path, image, &why));
    EXPECT_EQ(int(why.reason), int(imageio::Refusal::Reason::TooManyPackets));
    EXPECT_EQ(why.width, 48u);
    EXPECT_EQ(why.height, 40u);
    EXPECT_EQ(why.limit, c.limit);
  }
}

TEST(Jpeg2000Packets, DamagedOrCutMainHeadersAreNoPicture) {
  Codestream tooManyTiles;
  tooManyTiles.width = tooManyTiles.height = 300;  // 90,000 tiles: more than a tile-part can name
  tooManyTiles.tileWidth = tooManyTiles.tileHeight = 1;
  const Bytes whole = codestream({});
  const Bytes cut(whole.begin(), whole.begin() + 60);  // within COD
  for (const Bytes& bytes : {codestream(tooManyTiles), codestream(withLayers(0)), cut}) {
    std::string why;
    EXPECT_FALSE(headerSize(bytes, &why).has_value());
    EXPECT_EQ(why, "");
  }
}

}  // namespace

// Picture sizes from file headers, so that an oversized picture is refused before the codecs
// allocate or decode anything. One small reader a format; none of them looks at pixel data.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "ByteOrder.h"
#include "Decoders.h"
#include "HeaderSource.h"
#include "JpegMarkers.h"
#include "TextHeader.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Why the reader of the current header gave nothing, when that is more than "not this format",
// and what the user is told of it.
thread_local std::string t_why;
thread_local Refusal t_refusal;
std::nullopt_t refuse(std::string why, Refusal refusal = {.reason = Refusal::Reason::Undecodable}) {
  t_why = std::move(why);
  t_refusal = refusal;
  return std::nullopt;
}

// IHDR: width, height, bit depth, colour type. The codecs give grey as one channel, colour as
// three, and a palette, grey with alpha or colour with alpha as four.
std::optional<PixelSize> png(Bytes b) {
  if (b.size() < 26 || !startsWith(b, "IHDR", 12)) return std::nullopt;
  const std::uint64_t depth = b[24] == 16 ? 2 : 1;
  const std::uint64_t channels = b[25] == 0 ? 1 : b[25] == 2 ? 3 : 4;
  return PixelSize{be32(b, 16), be32(b, 20), depth * channels};
}

// Metadata may take megabytes before the frame header (ICC profiles and previews in APP
// segments), so the walk reads 4 bytes a segment, its marker and length, and steps over its body:
// it is bounded by its count of segments, not by their bytes. Files have tens, a few thousand at
// most; one of millions of empty segments is refused after 65536 reads of 4 bytes at most, a
// quarter of the read bound.
constexpr std::size_t kMaxJpegSegments = 65536;

// Walks the marker segments up to the first start-of-frame; stray bytes and fill between
// segments are skipped as the JPEG library itself does, through windows.
std::optional<PixelSize> jpeg(HeaderSource& s) {
  std::uint64_t pos = 2;
  for (std::size_t segments = 0;; ++segments) {
    if (segments == kMaxJpegSegments) return refuse("more than 65536 JPEG segments before the frame header");
    Bytes m = s.exactly(pos, 4);
    while (m.size() >= 2 && (m[0] != 0xFF || m[1] == 0xFF)) m = s.at(++pos, 4);
    if (m.size() < 2) return std::nullopt;
    const std::uint8_t marker = m[1];
    pos += 2;
    if (jpegStandsAlone(marker)) continue;
    if (marker == kJpegEndOfImage || marker == kJpegStartOfScan) return std::nullopt;
    if (jpegStartsFrame(marker)) {
      const Bytes frame = s.exactly(pos, 7);  // length, precision, height, width
      if (frame.size() < 7 || be16(frame, 0) < 7) return std::nullopt;
      const std::uint32_t height = be16(frame, 3), width = be16(frame, 5);
      if (height == 0) return std::nullopt;  // height given later by a DNL segment
      return PixelSize{width, height, 3};  // read as colour
    }
    if (m.size() < 4) return std::nullopt;
    pos += be16(m, 2);
  }
}

std::optional<PixelSize> bmp(Bytes b) {
  if (b.size() < 26) return std::nullopt;
  if (le32(b, 14) == 12) return PixelSize{le16(b, 18), le16(b, 20)};
  const auto width = static_cast<std::int32_t>(le32(b, 18));
  const auto height = static_cast<std::int32_t>(le32(b, 22));
  auto magnitude = [](std::int32_t v) { return v < 0 ? std::uint64_t{0} - v : std::uint64_t(v); };
  return PixelSize{magnitude(width), magnitude(height)};
}

std::optional<PixelSize> webp(Bytes b) {
  if (b.size() < 30) return std::nullopt;
  if (startsWith(b, "VP8 ", 12)) return PixelSize{le16(b, 26) & 0x3FFFu, le16(b, 28) & 0x3FFFu};
  if (startsWith(b, "VP8L", 12)) {
    const std::uint32_t bits = le32(b, 21);
    return PixelSize{(bits & 0x3FFFu) + 1, ((bits >> 14) & 0x3FFFu) + 1};
  }
  if (startsWith(b, "VP8X", 12)) {
    return PixelSize{le24(b, 24) + 1u, le24(b, 27) + 1u};
  }
  return std::nullopt;
}

// A tile may hold this many pixels more than its picture: writers use tiles of up to 1024 x 1024
// pixels for pictures smaller than a tile.
constexpr std::uint64_t kTileAllowance = 1024 * 1024;

// First image file directory of a classic TIFF, wherever it lies: ImageWidth (256), ImageLength
// (257), BitsPerSample (258), SamplesPerPixel (277), TileWidth (322) and TileLength (323). A tag
// the size depends on given twice, or with other than one value, is refused: the codec might
// take another one.
std::optional<PixelSize> tiff(HeaderSource& s) {
  const Bytes head = s.head();
  const bool little = head[0] == 'I';
  auto u16 = [&](Bytes b, std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  auto u32 = [&](Bytes b, std::size_t at) { return little ? le32(b, at) : be32(b, at); };
  const std::uint64_t ifd = u32(head, 4);
  const Bytes countBytes = s.at(ifd, 2);
  if (countBytes.size() < 2) return std::nullopt;
  const std::size_t count = u16(countBytes, 0);
  const Bytes entries = s.at(ifd + 2, 12 * count);
  if (entries.size() < 12 * count) return std::nullopt;
  std::optional<std::uint64_t> width, height, bits, samples, tileWidth, tileLength;
  std::uint32_t bitsType = 0;
  std::size_t bitsCount = 0;
  std::uint64_t bitsAt = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 12 * i;
    const std::uint32_t tag = u16(entries, entry), type = u16(entries, entry + 2);
    const std::uint32_t values = u32(entries, entry + 4);
    std::optional<std::uint64_t>* field = tag == 256   ? &width
                                          : tag == 257 ? &height
                                          : tag == 258 ? &bits
                                          : tag == 277 ? &samples
                                          : tag == 322 ? &tileWidth
                                          : tag == 323 ? &tileLength
                                                       : nullptr;
    if (!field) continue;
    if (field->has_value()) return refuse("a TIFF size tag appears twice");
    if (tag != 258 && values != 1) return refuse("a TIFF size tag holds other than one value");
    if (type != 3 && type != 4) return std::nullopt;
    if (tag != 258) {
      *field = type == 3 ? u16(entries, entry + 8) : u32(entries, entry + 8);
      continue;
    }
    // One value a sample (at most 65535), past the entry where they do not fit in it: read once
    // the entries are no longer needed.
    if (values == 0 || values > 0xFFFF) return std::nullopt;
    bitsType = type;
    bitsCount = values;
    bitsAt = ifd + 2 + entry + 8;
    if (values * (type == 3 ? 2 : 4) > 4) bitsAt = u32(entries, entry + 8);
    *field = 0;
  }
  // The widest of them is the depth: the codec reads one for all.
  if (bits) {
    const std::size_t valueBytes = bitsType == 3 ? 2 : 4;
    const Bytes held = s.at(bitsAt, bitsCount * valueBytes);
    if (held.size() < bitsCount * valueBytes) return std::nullopt;
    for (std::size_t k = 0; k < bitsCount; ++k) {
      const std::uint64_t value = bitsType == 3 ? u16(held, k * valueBytes) : u32(held, k * valueBytes);
      bits = std::max(*bits, value);
    }
  }
  if (!width || !height) return std::nullopt;
  // The codecs decode a tiled picture a whole tile at a time, into memory for the whole tile,
  // which they do not cut to the picture as they cut strips.
  if (tileWidth.has_value() != tileLength.has_value()) return std::nullopt;
  if (tileWidth && *tileWidth * *tileLength > *width * *height + kTileAllowance) {
    return refuse("a TIFF tile is larger than its picture");
  }
  const std::uint64_t sampleBytes = std::max<std::uint64_t>(1, (bits.value_or(1) + 7) / 8);
  const std::uint64_t channels = std::clamp<std::uint64_t>(samples.value_or(1), 3, 4);
  return PixelSize{*width, *height, sampleBytes * channels};
}

// The bytes the OpenEXR library reads for a value of a fixed-size type, whatever size the
// attribute claims; 0 for the types it reads by the claimed size.
std::size_t openExrFixedSize(std::string_view type) {
  static constexpr std::pair<std::string_view, std::size_t> kSizes[] = {
      {"box2i", 16},  {"box2f", 16},          {"compression", 1}, {"chromaticities", 32},
      {"double", 8},  {"envmap", 1},          {"float", 4},       {"int", 4},
      {"keycode", 28}, {"lineOrder", 1},      {"m33f", 36},       {"m33d", 72},
      {"m44f", 64},   {"m44d", 128},          {"rational", 8},    {"tiledesc", 9},
      {"timecode", 8}, {"v2i", 8},            {"v2f", 8},         {"v2d", 16},
      {"v3i", 12},    {"v3f", 12},            {"v3d", 24},        {"deepImageState", 1}};
  for (const auto& [name, size] : kSizes)
    if (name == type) return size;
  return 0;
}

// Whether the library reads a value exactly as large as its attribute claims: a string vector's
// strings and a preview's pixels carry sizes of their own, which it allocates as read, and a
// channel list ends where its own terminator says. Other values are not read here.
bool openExrValueFits(std::string_view type, HeaderSource& s, std::uint64_t pos, std::size_t length) {
  if (type == "preview") {  // width, height, then four bytes a pixel
    const Bytes size = s.at(pos, 8);
    if (length < 8 || size.size() < 8 || (length - 8) % 4) return false;
    return std::uint64_t(le32(size, 0)) * le32(size, 4) == (length - 8) / 4;
  }
  if (type != "stringvector" && type != "chlist") return true;
  const Bytes value = s.at(pos, length);
  if (value.size() < length) return false;
  if (type == "stringvector") {
    std::size_t at = 0;
    while (at < value.size()) {
      if (value.size() - at < 4) return false;
      const std::size_t size = le32(value, at);
      at += 4;
      if (size > value.size() - at) return false;
      at += size;
    }
    return true;
  }
  // Channels (name, 16 bytes) up to an empty name, read by itself.
  std::size_t at = 0;
  while (true) {
    const void* end = at < value.size() ? std::memchr(value.data() + at, 0, value.size() - at) : nullptr;
    if (!end) return false;
    const std::size_t size = static_cast<const std::uint8_t*>(end) - (value.data() + at);
    at += size + 1;
    if (size == 0) return at == value.size();
    if (value.size() - at < 16) return false;
    at += 16;
  }
}

// OpenEXR: attributes (name, type, size, value) until an empty name; the size is dataWindow.
// The library allocates each attribute's claimed size before reading it, so every attribute of
// the header must fit in the file; and it reads a fixed-size value by its type, so a claim of
// another size would set this walk and the library's apart.
std::optional<PixelSize> openExr(HeaderSource& s) {
  std::uint64_t pos = 8;
  // Names and types have at most 255 bytes.
  auto cString = [&]() -> std::optional<std::string> {
    const Bytes b = s.at(pos, 256);
    const void* end = b.empty() ? nullptr : std::memchr(b.data(), 0, b.size());
    if (!end) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(b.data()), static_cast<const std::uint8_t*>(end) - b.data());
    pos += text.size() + 1;
    return text;
  };
  std::optional<PixelSize> size;
  while (true) {
    const auto name = cString();
    if (!name) return std::nullopt;
    if (name->empty()) return size;
    const auto type = cString();
    const Bytes lengthBytes = type ? s.at(pos, 4) : Bytes();
    if (lengthBytes.size() < 4) return std::nullopt;
    const std::size_t length = le32(lengthBytes, 0);
    pos += 4;
    if (length > s.size() - pos) return refuse("an OpenEXR attribute claims more than the file holds");
    const std::size_t fixed = openExrFixedSize(*type);
    if ((fixed && length != fixed) || !openExrValueFits(*type, s, pos, length))
      return refuse("an OpenEXR attribute does not hold what its type says");
    if (*name == "dataWindow") {
      if (size || *type != "box2i" || length != 16) return refuse("an OpenEXR data window is damaged");
      const Bytes b = s.at(pos, 16);
      if (b.size() < 16) return std::nullopt;
      const auto minX = static_cast<std::int32_t>(le32(b, 0));
      const auto minY = static_cast<std::int32_t>(le32(b, 4));
      const auto maxX = static_cast<std::int32_t>(le32(b, 8));
      const auto maxY = static_cast<std::int32_t>(le32(b, 12));
      if (maxX < minX || maxY < minY) return std::nullopt;
      // Read as 32-bit floats, up to four channels.
      size = PixelSize{std::uint64_t(std::int64_t(maxX) - minX + 1),
                       std::uint64_t(std::int64_t(maxY) - minY + 1), 16};
    }
    pos += length;
  }
}

std::optional<PixelSize> jpeg2000Codestream(Bytes b, std::size_t at) {
  // SOC, then SIZ: length, capabilities, Xsiz, Ysiz, XOsiz, YOsiz.
  if (at + 24 > b.size() || be16(b, at + 2) != 0xFF51) return std::nullopt;
  const std::uint32_t xsiz = be32(b, at + 8), ysiz = be32(b, at + 12);
  const std::uint32_t xo = be32(b, at + 16), yo = be32(b, at + 20);
  if (xo >= xsiz || yo >= ysiz) return std::nullopt;
  return PixelSize{xsiz - xo, ysiz - yo, 8};  // up to four components of 16 bits
}

// The size, once the codestream at `at` is judged for its layers and packets.
std::optional<PixelSize> packetsJudged(HeaderSource& s, std::uint64_t at, const PixelSize& size) {
  std::uint64_t packetLimit = 0;
  const auto why = jpeg2000PacketRefusal(s, at, &packetLimit);
  if (!why) return std::nullopt;
  if (why->empty()) return size;
  if (packetLimit == 0) return refuse(*why);
  return refuse(*why, {.reason = Refusal::Reason::TooManyPackets,
                       .width = size.width,
                       .height = size.height,
                       .limit = packetLimit});
}

std::optional<PixelSize> jpeg2000(HeaderSource& s) {
  const auto size = jpeg2000Codestream(s.head(), 0);
  return size ? packetsJudged(s, 0, *size) : std::nullopt;
}

// JP2 boxes, stepped over wherever they lie: the image header box inside the header superbox
// gives height, then width; the codestream box follows it.
std::optional<PixelSize> jp2(HeaderSource& s) {
  std::optional<PixelSize> size;
  std::uint64_t pos = 0, end = s.size(), headerEnd = 0;
  while (pos + 8 <= end) {
    const Bytes box = s.at(pos, 16);
    if (box.size() < 8) return std::nullopt;
    const std::uint64_t length = be32(box, 0);
    if (startsWith(box, "jp2h", 4) && !size) {
      headerEnd = length >= 8 ? pos + length : end;
      end = std::min(end, headerEnd);
      pos += 8;
      continue;
    }
    if (startsWith(box, "ihdr", 4) && !size) {
      if (box.size() < 16) return std::nullopt;
      size = PixelSize{be32(box, 12), be32(box, 8), 8};
      if (headerEnd > pos) {  // on past the header superbox
        pos = headerEnd;
        end = s.size();
        continue;
      }
    }
    if (startsWith(box, "jp2c", 4)) {
      if (!size) return std::nullopt;
      if (length == 1 && box.size() < 16) return std::nullopt;
      return packetsJudged(s, pos + (length == 1 ? 16 : 8), *size);
    }
    if (length < 8) return std::nullopt;  // 0 (to the end) and 1 (64-bit) hold no header after
    pos += length;
  }
  return std::nullopt;
}

std::optional<PixelSize> sunRaster(Bytes b) { return PixelSize{be32(b, 4), be32(b, 8)}; }

// The fewest bytes a PNG's rows inflate to, at the depth it stores rather than the one it
// decodes to (a palette or a 1-bit picture unpacks to many times its rows): a filter byte a row,
// the samples packed. Interlaced passes take more.
std::uint64_t pngInflatedBytes(Bytes b, const PixelSize& size) {
  if (b.size() < 26) return 0;
  const std::uint64_t depth = b[24];
  const std::uint64_t samples = b[25] == 0 || b[25] == 3 ? 1 : b[25] == 4 ? 2 : b[25] == 2 ? 3 : 4;
  return size.height + size.width * size.height * depth * samples / 8;
}

using Reader = std::optional<PixelSize> (*)(HeaderSource&);

// The formats whose header has its place within the first bytes; a text header must lie within
// them whole.
template <std::optional<PixelSize> (*read)(Bytes)>
std::optional<PixelSize> inHead(HeaderSource& s) {
  return read(s.head());
}

// A format the codecs decode: the bytes it begins with, its header reader, the most bytes one of
// its pixels can take in a file in any coding the codecs read (its widest samples stored, about
// twice over for what coding adds at worst), and whether the codecs read it only from a file.
struct Format {
  bool (*begins)(Bytes);
  Reader read;
  std::uint64_t fileBytesPerPixel;
  bool readFromAFile;
};

constexpr Format kFormats[] = {
    // 16-bit RGBA; filter bytes, stored deflate blocks, interlacing passes
    {[](Bytes b) { return startsWith(b, "\x89PNG\r\n\x1A\n"); }, inHead<png>, 16, false},
    // four components, a coefficient taking up to 26 bits (a 16-bit code, 10 of magnitude)
    {[](Bytes b) { return startsWith(b, "\xFF\xD8\xFF"); }, jpeg, 16, false},
    // 32 bits; rows padded to 4 bytes, run-length escapes
    {[](Bytes b) { return startsWith(b, "BM"); }, inHead<bmp>, 8, false},
    // 8-bit RGBA; lossless coding of noise
    {[](Bytes b) { return startsWith(b, "RIFF") && startsWith(b, "WEBP", 8); }, inHead<webp>, 8, false},
    // four 32-bit samples; whole tiles past the picture's edges (up to four times its area)
    {[](Bytes b) { return startsWith(b, std::string_view("II*\0", 4)) || startsWith(b, std::string_view("MM\0*", 4)); },
     tiff, 64, false},
    // plain text: three 16-bit samples of up to six characters each
    {[](Bytes b) { return b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && std::isspace(b[2]); }, inHead<netpbmSize>, 40,
     false},
    // four 16-bit samples
    {[](Bytes b) { return startsWith(b, "P7") && std::isspace(b[2]); }, inHead<pamSize>, 16, false},
    // three 32-bit floats
    {[](Bytes b) { return (startsWith(b, "PF") || startsWith(b, "Pf")) && std::isspace(b[2]); },
     inHead<pfmSize>, 24, true},
    // 32 bits; run-length escapes
    {[](Bytes b) { return startsWith(b, "\x59\xA6\x6A\x95"); }, inHead<sunRaster>, 8, true},
    // four bytes a pixel; run-length counts
    {[](Bytes b) { return startsWith(b, "#?RADIANCE") || startsWith(b, "#?RGBE"); }, inHead<radianceSize>, 8,
     true},
    // eight 32-bit channels; mipmap levels, chunk offsets
    {[](Bytes b) { return startsWith(b, "\x76\x2F\x31\x01"); }, openExr, 64, true},
    // four 16-bit components; packet headers
    {[](Bytes b) { return startsWith(b, "\xFF\x4F\xFF\x51"); }, jpeg2000, 16, false},
    {[](Bytes b) { return startsWith(b, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)); }, jp2, 16, false},
};

// The format the bytes begin with; null for any other data.
const Format* formatOf(Bytes b) {
  if (b.size() < 12) return nullptr;
  for (const Format& format : kFormats)
    if (format.begins(b)) return &format;
  return nullptr;
}

}  // namespace

std::optional<PixelSize> headerSize(HeaderSource& source, std::string* why, Refusal* refusal) {
  t_why.clear();
  t_refusal = {.reason = Refusal::Reason::Undecodable};
  const Format* format = formatOf(source.head());
  const auto size = format ? format->read(source) : std::nullopt;
  if (!size && source.boundReached()) refuse("no complete header within the 1 MiB that may be read of it");
  if (why) *why = t_why;
  if (refusal) *refusal = size ? Refusal{} : t_refusal;
  return size;
}

std::optional<PixelSize> headerSize(Bytes b, std::string* why) {
  HeaderSource source(b);
  return headerSize(source, why);
}

bool withinPixelCap(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels &&
         width * height <= kMaxPixels;
}

SizeLimit sizeLimitOver(const PixelSize& size) {
  if (!withinPixelCap(size.width, size.height)) return SizeLimit::Pixels;
  if (size.width > kMaxCodecSide || size.height > kMaxCodecSide) return SizeLimit::CodecSide;
  if (size.width * size.height * size.bytesPerPixel > kMaxDecodedBytes) return SizeLimit::DecodedBytes;
  return SizeLimit::None;
}

std::string refusalOf(const PixelSize& size, std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  const std::string dims = std::to_string(size.width) + " x " + std::to_string(size.height);
  switch (sizeLimitOver(size)) {
    case SizeLimit::Pixels: return dims + " pixels exceed " + std::to_string(kMaxPixels) + " pixels";
    case SizeLimit::CodecSide: return dims + " pixels: a side exceeds the codecs' " + std::to_string(kMaxCodecSide);
    case SizeLimit::DecodedBytes:
      return dims + " pixels of " + std::to_string(size.bytesPerPixel) + " bytes exceed 1 GiB";
    case SizeLimit::None: break;
  }
  // Deflate expands at most 1032 times: a PNG's rows cannot come from fewer bytes than that.
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n") && pngInflatedBytes(bytes, size) / 1032 > fileSize) {
    return dims + " pixels cannot come from a file of " + std::to_string(fileSize) + " bytes";
  }
  // A file far larger than its picture could take is refused from its size, before it is read
  // whole (and, for some formats, copied for the codecs).
  const Format* format = formatOf(bytes);
  const std::uint64_t largest = format ? size.width * size.height * format->fileBytesPerPixel + kMostMetadataBytes : 0;
  if (format && fileSize > largest) {
    return dims + " pixels cannot take a file of " + std::to_string(fileSize) + " bytes (" +
           std::to_string(largest) + " at most)";
  }
  return {};
}

bool decodedFromAFile(std::span<const std::uint8_t> bytes) {
  const Format* format = formatOf(bytes);
  return format && format->readFromAFile;
}

}  // namespace imageio::detail

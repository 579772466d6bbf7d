#include "HostilePictures.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace fixtures {
namespace {

void be16(FileBytes& out, unsigned v) { out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }

void be32(FileBytes& out, std::uint32_t v) {
  be16(out, v >> 16);
  be16(out, v & 0xFFFF);
}

void le16(FileBytes& out, unsigned v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }

void le32(FileBytes& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

void bytes(FileBytes& out, std::initializer_list<std::uint8_t> values) { out.insert(out.end(), values); }

void text(FileBytes& out, const char* fourCc) { out.insert(out.end(), fourCc, fourCc + 4); }

// A marker and its segment, the length counting itself but not the marker.
void segment(FileBytes& out, unsigned marker, const FileBytes& body) {
  be16(out, marker);
  be16(out, unsigned(body.size() + 2));
  out.insert(out.end(), body.begin(), body.end());
}

// Bits packed from the least significant bit of each byte up, as VP8L reads them.
class LsbBits {
 public:
  void put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++m_used) {
      if (m_used % 8 == 0) m_bytes.push_back(0);
      m_bytes.back() |= std::uint8_t(((value >> i) & 1u) << (m_used % 8));
    }
  }
  const FileBytes& bytes() const { return m_bytes; }

 private:
  FileBytes m_bytes;
  int m_used = 0;
};

enum class Precincts { Largest, Smallest };

FileBytes jpeg2000(std::uint32_t width, std::uint32_t height, unsigned codeBlockExponent, Precincts precincts,
                   std::size_t packetBytes) {
  constexpr unsigned kComponents = 3, kLevels = 5;
  FileBytes out;
  be16(out, 0xFF4F);  // SOC
  FileBytes siz;
  be16(siz, 0);  // capabilities
  for (std::uint32_t v : {width, height, 0u, 0u, width, height, 0u, 0u}) be32(siz, v);  // one tile
  be16(siz, kComponents);
  for (unsigned c = 0; c < kComponents; ++c) bytes(siz, {7, 1, 1});  // 8-bit unsigned, not subsampled
  segment(out, 0xFF51, siz);

  FileBytes cod;
  const bool smallest = precincts == Precincts::Smallest;
  bytes(cod, {std::uint8_t(smallest ? 1 : 0), 0});  // precincts given; layer-resolution order
  be16(cod, 1);                                      // layers
  const std::uint8_t exponent = std::uint8_t(codeBlockExponent - 2);
  bytes(cod, {0, kLevels, exponent, exponent, 0, 1});  // no colour transform; 5/3 reversible
  // 2^0 at the lowest resolution, 2^1 above, the least each may be.
  if (smallest)
    for (unsigned r = 0; r <= kLevels; ++r) cod.push_back(r == 0 ? 0x00 : 0x11);
  segment(out, 0xFF52, cod);

  // No quantisation, two guard bits; exponents of the 5/3 bands' gains over 8 bits.
  FileBytes qcd = {0x40, 8 << 3};
  for (unsigned level = 0; level < kLevels; ++level) bytes(qcd, {9 << 3, 9 << 3, 10 << 3});
  segment(out, 0xFF5C, qcd);

  FileBytes sot;
  be16(sot, 0);                                // tile 0
  be32(sot, std::uint32_t(14 + packetBytes));  // SOT, SOD and the packets
  bytes(sot, {0, 1});                          // part 0 of 1
  segment(out, 0xFF90, sot);
  be16(out, 0xFF93);  // SOD
  out.insert(out.end(), packetBytes, 0);  // empty packets: a zero bit says the packet holds nothing
  be16(out, 0xFFD9);  // EOC
  return out;
}

}  // namespace

FileBytes progressiveCmykJpegCutShort(std::uint32_t width, std::uint32_t height) {
  constexpr unsigned kComponents = 4;
  FileBytes out;
  be16(out, 0xFFD8);  // SOI
  FileBytes dqt = {0};  // 8-bit table 0
  dqt.insert(dqt.end(), 64, 1);
  segment(out, 0xFFDB, dqt);

  FileBytes sof = {8};  // precision
  be16(sof, height);
  be16(sof, width);
  sof.push_back(kComponents);
  for (std::uint8_t c = 1; c <= kComponents; ++c) bytes(sof, {c, 0x11, 0});  // 1x1 sampling, table 0
  segment(out, 0xFFC2, sof);  // progressive, Huffman

  // DC table 0: one code of one bit, for the difference category 0.
  FileBytes dht = {0x00, 1};
  dht.insert(dht.end(), 15, 0);
  dht.push_back(0);
  segment(out, 0xFFC4, dht);

  FileBytes sos = {kComponents};
  for (std::uint8_t c = 1; c <= kComponents; ++c) bytes(sos, {c, 0x00});
  bytes(sos, {0, 0, 0});  // spectral selection 0..0 (DC), first pass, no point transform
  segment(out, 0xFFDA, sos);
  out.insert(out.end(), 8, 0x00);  // 64 blocks' DC of 0
  be16(out, 0xFFD9);
  return out;
}

FileBytes jpeg2000TinyCodeBlocks(std::uint32_t width, std::uint32_t height) {
  // One precinct a resolution: 6 resolutions x 3 components packets.
  return jpeg2000(width, height, 2, Precincts::Largest, 18);
}

FileBytes jpeg2000TinyPrecincts(std::uint32_t width, std::uint32_t height) {
  return jpeg2000(width, height, 6, Precincts::Smallest, 8);
}

FileBytes losslessWebpOneColour(std::uint32_t width, std::uint32_t height) {
  LsbBits bits;
  bits.put(0x2F, 8);  // signature
  bits.put(width - 1, 14);
  bits.put(height - 1, 14);
  bits.put(0, 1);  // alpha hint
  bits.put(0, 3);  // version
  bits.put(0, 1);  // no transform
  bits.put(0, 1);  // no colour cache
  bits.put(0, 1);  // one prefix code group for the whole picture
  // Green, red, blue, alpha, distance: each a simple code of one symbol, which takes no bits.
  const auto oneSymbol = [&](std::uint8_t symbol) {
    bits.put(1, 1);  // simple code
    bits.put(0, 1);  // one symbol
    const bool wide = symbol > 1;
    bits.put(wide, 1);
    bits.put(symbol, wide ? 8 : 1);
  };
  for (std::uint8_t symbol : {0, 0, 0, 255, 0}) oneSymbol(symbol);  // opaque black

  // The codecs read no WebP file of fewer than 32 bytes; the bitstream's trailing zeros go unread.
  FileBytes data = bits.bytes();
  data.resize(14, 0);
  const std::uint32_t chunkSize = std::uint32_t(data.size());
  FileBytes out;
  text(out, "RIFF");
  le32(out, std::uint32_t(4 + 8 + data.size()));
  text(out, "WEBP");
  text(out, "VP8L");
  le32(out, chunkSize);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

FileBytes rle8BmpEndingAtOnce(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kPaletteBytes = 256 * 4, kDataOffset = 14 + 40 + kPaletteBytes;
  const FileBytes data = {0, 1};  // end of bitmap
  FileBytes out;
  bytes(out, {'B', 'M'});
  le32(out, std::uint32_t(kDataOffset + data.size()));
  le32(out, 0);
  le32(out, kDataOffset);
  le32(out, 40);  // BITMAPINFOHEADER
  le32(out, width);
  le32(out, height);  // bottom row first
  le16(out, 1);      // planes
  le16(out, 8);
  le32(out, 1);  // BI_RLE8
  le32(out, std::uint32_t(data.size()));
  le32(out, 2835);  // 72 dpi
  le32(out, 2835);
  le32(out, 256);  // colours used
  le32(out, 0);
  for (unsigned i = 0; i < 256; ++i) bytes(out, {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

FileBytes zstdGreyAlphaTiff(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kRowsPerStrip = 256;
  if (!TIFFIsCODECConfigured(COMPRESSION_ZSTD)) throw std::runtime_error("libtiff has no zstd");
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/hostile-tiff-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  unlink(path.c_str());
  const int readBack = dup(fd);  // libtiff closes its own
  TIFF* tif = TIFFFdOpen(fd, path.c_str(), "w");
  if (!tif) {
    close(fd);
    close(readBack);
    throw std::runtime_error("cannot write the TIFF");
  }
  const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
  const std::size_t rowBytes = std::size_t(width) * 2 * 2;
  const std::vector<std::uint8_t> strip(rowBytes * kRowsPerStrip, 0);
  bool written = true;
  for (std::uint32_t row = 0; row < height; row += kRowsPerStrip) {
    const std::size_t size = rowBytes * std::min(kRowsPerStrip, height - row);
    written = written && TIFFWriteEncodedStrip(tif, row / kRowsPerStrip, const_cast<std::uint8_t*>(strip.data()),
                                               tmsize_t(size)) >= 0;
  }
  TIFFClose(tif);
  FileBytes out(std::size_t(lseek(readBack, 0, SEEK_END)));
  const bool read = pread(readBack, out.data(), out.size(), 0) == ssize_t(out.size());
  close(readBack);
  if (!written || !read) throw std::runtime_error("cannot write the TIFF");
  return out;
}

const std::vector<HostilePicture>& hostilePictures() {
  static const std::vector<HostilePicture> kAll = {
      {"progressive-cmyk-cut-short.jpg", 16384, 16384, progressiveCmykJpegCutShort},
      {"jpeg2000-4x4-code-blocks.jpg", 16384, 8192, jpeg2000TinyCodeBlocks},
      {"jpeg2000-smallest-precincts.jpg", 16384, 8192, jpeg2000TinyPrecincts, true},
      {"lossless-webp.png", 16384, 16384, losslessWebpOneColour},
      {"rle8-ending-at-once.bmp", 16384, 16384, rle8BmpEndingAtOnce},
      {"zstd-grey-alpha-16bit.tif", 16384, 8192, zstdGreyAlphaTiff},
  };
  return kAll;
}

}  // namespace fixtures

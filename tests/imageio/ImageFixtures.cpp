/*
 * Builds picture files for tests, either byte by byte or through OpenCV and libtiff. Small helpers
 * append big-endian integers, PNG chunks and JPEG segments, and JpegBits packs entropy-coded bits
 * for the hand-made progressive JPEG. The public builders return byte vectors for writeBytes to
 * store, except the DNG and TIFF writers, which create their files through libtiff.
 * writeTiffWithAlpha may patch its own output after libtiff has closed it. madeBy runs a shell
 * command and collects the file it leaves behind.
 */
#include "ImageFixtures.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <tuple>

namespace fixtures {
namespace {

void putBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  // Most significant byte first: 0x0102A0B0 becomes 01 02 A0 B0.
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(std::uint8_t(x >> shift));
}

// The length covers the data only, while the CRC covers type and data; building body first lets
// one crc32 call span both. IEND with no data gives length 0, "IEND", and the CRC of those four
// bytes.
void putPngChunk(std::vector<std::uint8_t>& v, const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  putBe32(v, std::uint32_t(data.size()));
  v.insert(v.end(), body.begin(), body.end());
  putBe32(v, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// Rational arrays are stored as float or double depending on the libtiff build.
void setRationals(TIFF* tif, std::uint32_t tag, const std::vector<double>& values) {
  // A size of 8 means the tag's set call takes doubles; any other size gets the values narrowed to
  // float first, so 3.2404542 is passed as its nearest float.
  if (TIFFFieldSetGetSize(TIFFFieldWithTag(tif, tag)) == 8) {
    TIFFSetField(tif, tag, int(values.size()), values.data());
  } else {
    const std::vector<float> floats(values.begin(), values.end());
    TIFFSetField(tif, tag, int(floats.size()), floats.data());
  }
}

// Only the low 16 bits are kept: 0x12345 gives 23 45.
void putBe16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x >> 8));
  v.push_back(std::uint8_t(x));
}

// The length counts its own two bytes but not the marker, so a 65-byte quantisation body gives 67.
void putJpegSegment(std::vector<std::uint8_t>& v, std::uint8_t marker, const std::vector<std::uint8_t>& body) {
  v.insert(v.end(), {0xFF, marker});
  putBe16(v, std::uint32_t(body.size() + 2));
  v.insert(v.end(), body.begin(), body.end());
}

// Entropy-coded bits, most significant first, each 0xFF byte followed by a stuffed 0.
class JpegBits {
 public:
  // Takes the low count bits of value, highest first; put(5, 3) adds 1, 0, 1, and each eighth bit
  // completes a byte through flush.
  void put(std::uint32_t value, int count) {
    while (count--) {
      m_byte = std::uint8_t(m_byte << 1 | ((value >> count) & 1));
      if (++m_filled == 8) flush();
    }
  }
  // Padded with ones, as the standard asks.
  std::vector<std::uint8_t> done() {
    // put takes only the low bits of 0xFF, so with 3 bits filled it adds five ones. A padded byte
    // of 0xFF is still stuffed by flush.
    if (m_filled) put(0xFF, 8 - m_filled);
    return m_bytes;
  }

 private:
  void flush() {
    m_bytes.push_back(m_byte);
    // A 0xFF inside entropy-coded data must be followed by 0 so that a decoder does not read it as
    // a marker.
    if (m_byte == 0xFF) m_bytes.push_back(0);
    m_byte = 0;
    m_filled = 0;
  }
  // Completed bytes, stuffing included.
  std::vector<std::uint8_t> m_bytes;
  // The partial byte; m_filled counts its bits and lies in 0 to 7 between calls.
  std::uint8_t m_byte = 0;
  int m_filled = 0;
};

// libtiff writes the Orientation tag as a SHORT: its entry in the first directory of a big-endian
// file is rewritten in place as a LONG of the same value.
void storeOrientationAsLong(const std::filesystem::path& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // The whole file is read first; the entry is then found in memory and patched in the file.
  std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(file), {}};
  // b.at throws std::out_of_range if an offset runs past the end, for example in a truncated file.
  const auto be16 = [&](std::size_t at) { return std::uint32_t(b.at(at) << 8 | b.at(at + 1)); };
  // The first directory's offset is the 32-bit big-endian value at bytes 4 to 7 of the header.
  const std::size_t directory = be16(4) << 16 | be16(6);
  // Entries are 12 bytes each and follow the directory's 2-byte count.
  for (std::size_t entry = directory + 2; entry < directory + 2 + 12 * be16(directory); entry += 12) {
    if (be16(entry) != 0x0112) continue;
    // A big-endian SHORT sits in the first two bytes of the 4-byte value field; orientations 1 to
    // 8 fit in its low byte.
    const std::uint8_t value = std::uint8_t(be16(entry + 8));
    // Type 4 (LONG), count 1, then the value as four big-endian bytes: ten bytes overwriting
    // everything after the tag.
    const std::uint8_t asLong[] = {0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, value};
    // Reading to the end set eofbit, which would make the seek and write fail.
    file.clear();
    file.seekp(std::streamoff(entry + 2));
    file.write(reinterpret_cast<const char*>(asLong), sizeof asLong);
    return;
  }
  throw std::runtime_error("no orientation entry in " + path.string());
}

}  // namespace

std::vector<std::uint8_t> encode(const std::string& extension, const cv::Mat& bgr) {
  std::vector<std::uint8_t> bytes;
  // imencode picks the format from the extension, for example ".jpg".
  if (!cv::imencode(extension, bgr, bytes)) throw std::runtime_error("cannot encode " + extension);
  return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> madeBy(const std::filesystem::path& folder, const std::string& command) {
  // The folder is single-quoted for the shell, and stderr is discarded.
  const std::string shell = "cd '" + folder.string() + "' && " + command + " 2>/dev/null";
  std::ignore = std::system(shell.c_str());
  std::ifstream in(folder / "out", std::ios::binary);
  // If the command wrote no "out" file, the stream fails and the result is empty.
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(folder / "out");
  return bytes;
}

// Offsets count from the "MM" header. The first directory at 8 spans 2 + 12 + 4 bytes and ends at
// 26. The second, at 26, spans 2 + 24 + 4 bytes and ends at 56, where the thumbnail begins.
std::vector<std::uint8_t> jpegWithExifThumbnail(const std::vector<std::uint8_t>& jpeg,
                                                const std::vector<std::uint8_t>& thumbnail) {
  // A big-endian TIFF structure: the first directory with the orientation, the second with where
  // the thumbnail lies within the structure (56 bytes in) and its length.
  std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0,          //
                                    'M', 'M', 0x00, 0x2A, 0, 0, 0, 8,  // header
                                    0x00, 0x01,                        // one entry
                                    0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0x00, 0x01, 0, 0,  // Orientation, SHORT, 1
                                    0, 0, 0, 26,                       // the second directory
                                    0x00, 0x02,                        // two entries
                                    0x02, 0x01, 0x00, 0x04, 0, 0, 0, 1, 0, 0, 0, 56};  // its offset, LONG
  // Tag 0x0202 holds the thumbnail's length, as a LONG.
  exif.insert(exif.end(), {0x02, 0x02, 0x00, 0x04, 0, 0, 0, 1});     // its length, LONG
  putBe32(exif, std::uint32_t(thumbnail.size()));
  putBe32(exif, 0);  // no third directory
  exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
  // The EXIF segment goes right after the encoded JPEG's first two bytes, which are taken as its
  // start-of-image marker.
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  putJpegSegment(out, 0xE1, exif);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The segment length 34 is 2 length bytes + 6 for "Exif\0\0" + 8 header + 2 count + 12 entry + 4
// next-directory. Only the low byte of orientation is stored.
std::vector<std::uint8_t> jpegWithOrientation(const cv::Mat& bgr, int orientation) {
  const std::vector<std::uint8_t> jpeg = encode(".jpg", bgr);
  // APP1: "Exif", then a big-endian TIFF header and one directory with the Orientation tag.
  const std::vector<std::uint8_t> app1 = {
      0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,               // marker, length 34
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                    // TIFF header
      0x00, 0x01,                                                      // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,                  // Orientation, SHORT, 1
      0x00, std::uint8_t(orientation), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // value, no next IFD
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<std::uint8_t> progressiveGreyJpeg(std::uint16_t width, std::uint16_t height, int scans) {
  // Counts 8x8 blocks, rounding each side up: 20 x 10 pixels give 3 x 2 = 6 blocks.
  const std::uint32_t blocks = std::uint32_t((width + 7) / 8) * ((height + 7) / 8);
  std::vector<std::uint8_t> v = {0xFF, 0xD8};
  // A leading byte for precision and table number, then 64 quantisers of 1.
  std::vector<std::uint8_t> quantisers(65, 1);
  quantisers[0] = 0;  // 8-bit table 0
  putJpegSegment(v, 0xDB, quantisers);
  // Precision 8, then height and width, one component, and the component's id, sampling and table.
  std::vector<std::uint8_t> frame = {8};
  putBe16(frame, height);
  putBe16(frame, width);
  frame.insert(frame.end(), {1, 1, 0x11, 0});  // component 1, no subsampling, table 0
  putJpegSegment(v, 0xC2, frame);
  // One code each, "0": the DC table's is a difference of 0, the AC table's a run of 2^14 empty
  // blocks plus the 14 bits that follow.
  for (const std::uint8_t table : {0x00, 0x10}) {
    // The table's class and id, then 16 code-length counts: one code of length 1, none longer.
    std::vector<std::uint8_t> huffman = {table, 1};
    huffman.resize(17, 0);
    huffman.push_back(table == 0 ? 0x00 : 0xE0);
    putJpegSegment(v, 0xC4, huffman);
  }
  // Component 1 with tables 0, spectral range 0 to 0, no successive approximation.
  putJpegSegment(v, 0xDA, {1, 1, 0x00, 0, 0, 0});  // DC, first pass
  // The DC scan codes every block as a single 0 bit, rounded up to whole zero bytes: 6 blocks take
  // 1 byte.
  v.resize(v.size() + (blocks + 7) / 8, 0);
  JpegBits runs;
  for (std::uint32_t left = blocks; left > 0;) {
    // Each run is at least 16384, so fewer blocks still end in one run. 40000 blocks give runs of
    // 32767 and then 16384, leaving 0.
    const std::uint32_t run = std::clamp<std::uint32_t>(left, 16384, 32767);
    runs.put(0, 1);
    // The 14 extra bits hold run - 16384, so each run costs 15 bits.
    runs.put(run - 16384, 14);
    left -= std::min(left, run);
  }
  // The same run data serves every AC scan; scans = 1 writes the DC scan alone.
  const std::vector<std::uint8_t> acData = runs.done();
  for (int i = 1; i < scans; ++i) {
    putJpegSegment(v, 0xDA, {1, 1, 0x00, 1, 63, 0});  // AC 1 to 63, first pass
    v.insert(v.end(), acData.begin(), acData.end());
  }
  v.insert(v.end(), {0xFF, 0xD9});
  return v;
}

std::vector<std::uint8_t> runLengthBmp(int width, int height, int bits,
                                       const std::vector<std::array<std::uint8_t, 3>>& palette,
                                       const std::vector<std::uint8_t>& runs,
                                       std::optional<std::uint32_t> coloursUsed) {
  const auto le = [](std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
  };
  // Bytes before the pixels: a 14-byte file header, a 40-byte info header and 4 bytes per palette
  // entry; a 2-colour palette gives 62.
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(palette.size());
  std::vector<std::uint8_t> v = {'B', 'M'};
  // File size, then two reserved fields of 0, then the pixel offset.
  le(v, offset + std::uint32_t(runs.size()), 4);
  le(v, 0, 4);
  le(v, offset, 4);
  le(v, 40, 4);  // BITMAPINFOHEADER
  le(v, std::uint32_t(width), 4);
  // A negative height is stored in two's complement, which a reader takes as signed.
  le(v, std::uint32_t(height), 4);
  le(v, 1, 2);
  le(v, std::uint32_t(bits), 2);
  // Any depth other than 8 is marked RLE4.
  le(v, bits == 8 ? 1 : 2, 4);  // RLE8 or RLE4
  le(v, std::uint32_t(runs.size()), 4);
  // 2835 pixels per metre.
  le(v, 2835, 4);  // 72 dpi
  le(v, 2835, 4);
  le(v, coloursUsed.value_or(std::uint32_t(palette.size())), 4);
  le(v, 0, 4);
  // Entries arrive as R, G, B and are stored as B, G, R and a reserved 0.
  for (const auto& c : palette) v.insert(v.end(), {c[2], c[1], c[0], 0});
  v.insert(v.end(), runs.begin(), runs.end());
  return v;
}

std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  putBe32(ihdr, width);
  putBe32(ihdr, height);
  // Bit depth 8 and colour type 6, then compression, filter and interlace 0; no IDAT follows.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  putPngChunk(v, "IHDR", ihdr);
  putPngChunk(v, "IEND", {});
  return v;
}

namespace {

// A DNG of 16-bit samples (photometric: linear raw or a colour filter array) whose camera space
// is linear sRGB under a neutral white balance; tagged adds the layout's own tags.
void writeDng(const std::filesystem::path& path, const cv::Mat& samples16, int orientation, int photometric,
              const std::function<void(TIFF*)>& tagged) {
  // The single strip is handed over straight from samples16.data, so the samples must be
  // contiguous.
  CV_Assert(samples16.depth() == CV_16U && samples16.isContinuous());
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot create " + path.string());
  const std::uint8_t dngVersion[4] = {1, 4, 0, 0};
  // One white level per channel, at the 16-bit maximum.
  const std::vector<std::uint32_t> whiteLevel(std::size_t(samples16.channels()), 65535);
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, samples16.cols);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, samples16.rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples16.channels());
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  // One strip holds every row, so strip 0 is the whole picture.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, samples16.rows);
  TIFFSetField(tif, TIFFTAG_MAKE, "Tamlivo");
  TIFFSetField(tif, TIFFTAG_MODEL, "Synthetic");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tamlivo Synthetic");
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, int(whiteLevel.size()), whiteLevel.data());
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
  // XYZ (D65) to linear sRGB: the camera sees sRGB.
  setRationals(tif, TIFFTAG_COLORMATRIX1,
               {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108, 0.0415560, 0.0556434,
                -0.2040259, 1.0572252});
  setRationals(tif, TIFFTAG_ASSHOTNEUTRAL, {1.0, 1.0, 1.0});
  // The layout's tags are set with the common ones, before the strip is written.
  if (tagged) tagged(tif);
  const tmsize_t bytes = tmsize_t(samples16.total() * samples16.elemSize());
  const bool written = TIFFWriteEncodedStrip(tif, 0, samples16.data, bytes) >= 0;
  // Closing before the check lets libtiff release the file on failure too.
  TIFFClose(tif);
  if (!written) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeLinearDng(const std::filesystem::path& path, const cv::Mat& rgb16, int orientation) {
  CV_Assert(rgb16.type() == CV_16UC3);
  // 34892 is the linear raw photometric value.
  writeDng(path, rgb16, orientation, 34892, {});  // linear raw
}

void writeBayerDng(const std::filesystem::path& path, const cv::Mat& mosaic16) {
  CV_Assert(mosaic16.type() == CV_16UC1);
  // 32803 is the colour-filter-array photometric value; the orientation is 1.
  writeDng(path, mosaic16, 1, 32803, [](TIFF* tif) {  // a colour filter array
    const std::uint16_t repeat[2] = {2, 2};
    // Colours 0, 1, 2 as red, green, blue over a 2 x 2 repeat: R G on top, G B below.
    const std::uint8_t rggb[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
  });
}

void writeTiffWithAlpha(const std::filesystem::path& path, const cv::Mat& rgba, const TiffAlphaLayout& layout) {
  CV_Assert(rgba.type() == CV_8UC4 && (layout.bits == 8 || layout.bits == 16));
  // "b" asks libtiff for a big-endian file.
  TIFF* tif = TIFFOpen(path.c_str(), "wb");
  if (!tif) throw std::runtime_error("cannot create " + path.string());
  const int width = rgba.cols, height = rgba.rows;
  const std::uint16_t alpha = layout.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  // Grey keeps one colour sample plus alpha.
  const int samples = layout.grey ? 2 : 4;
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // Strips span the full width, so the column loop runs once per strip.
  const int blockWidth = layout.tiled ? 16 : width, blockHeight = layout.tiled ? 16 : 5;
  if (layout.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, blockWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, blockHeight);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, blockHeight);
  }
  // A sample at the file's depth, premultiplied when the alpha is associated.
  const std::uint32_t full = layout.bits == 16 ? 65535 : 255;
  // Scales to the file's depth: at 16 bits, 200 becomes 200 * 65535 / 255 = 51400. Associated
  // 8-bit 200 with alpha 128 gives (25600 + 127) / 255 = 100. At 16 bits, value * a stays below
  // 2^32.
  auto sample = [&](int x, int y, int k) -> std::uint32_t {
    const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
    // The last sample is alpha; with grey, sample 0 reads R.
    if (k == samples - 1) k = 3;  // the alpha
    const std::uint32_t value = p[k] * full / 255, a = p[3] * full / 255;
    return k == 3 || !layout.associated ? value : (value * a + full / 2) / full;
  };
  // Separate planes hold one sample each, so plane indexes the sample; interleaved data has one
  // plane carrying all samples.
  const int planes = layout.planes ? samples : 1, perPlane = samples / planes;
  bool written = true;
  for (int plane = 0; plane < planes; ++plane) {
    for (int top = 0; top < height; top += blockHeight) {
      for (int left = 0; left < width; left += blockWidth) {
        // Tiles are whole, past the picture too; the last strip holds the rows left.
        const int rows = layout.tiled ? blockHeight : std::min(blockHeight, height - top);
        // Zero-filled, so the parts of edge tiles past the picture stay 0.
        std::vector<std::uint16_t> block(std::size_t(blockWidth) * rows * perPlane, 0);
        for (int y = 0; y < rows && top + y < height; ++y)
          for (int x = 0; x < blockWidth && left + x < width; ++x)
            for (int k = 0; k < perPlane; ++k)
              block[(std::size_t(y) * blockWidth + x) * perPlane + k] =
                  std::uint16_t(sample(left + x, top + y, plane + k));
        std::vector<std::uint8_t> bytes(block.size() * std::size_t(layout.bits / 8));
        if (layout.bits == 16) std::memcpy(bytes.data(), block.data(), bytes.size());
        else std::copy(block.begin(), block.end(), bytes.begin());
        const tmsize_t size = tmsize_t(bytes.size());
        // After the first failure, && skips the remaining writes.
        written = written && (layout.tiled ? TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, plane),
                                                                  bytes.data(), size)
                                           : TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, top, plane),
                                                                   bytes.data(), size)) >= 0;
      }
    }
  }
  // The file must be closed before storeOrientationAsLong rewrites it.
  TIFFClose(tif);
  if (!written) throw std::runtime_error("cannot write " + path.string());
  if (layout.orientationAsLong) storeOrientationAsLong(path);
}

}  // namespace fixtures

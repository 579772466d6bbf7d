/*
 * Tests imageio::encodeImage for png, jpg, bmp, tiff and gif. Each output must start with its
 * format's signature, and other type names and broken images must be refused. PNG and TIFF must
 * decode back byte for byte, while BMP and JPEG drop alpha and JPEG stays close. TIFF is also read
 * with libtiff, whose complaints are captured as failures, and GIF with giflib to check the
 * palette, the transparent index and the error on a photo. Pictures come from makeImage,
 * randomImage, opaque and photoLike, all seeded, so every run sees the same bytes.
 */
#include "ImageEncoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "ImageDecoder.h"
#include "InProcessDecoder.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

imageio::Image makeImage(int width, int height) {
  imageio::Image image;
  image.width = width;
  image.height = height;
  // width * height * 4 zero bytes, multiplied in size_t.
  image.rgba.assign(std::size_t(width) * height * 4, 0);
  return image;
}

std::uint8_t* pixel(imageio::Image& image, int x, int y) {
  return image.rgba.data() + (std::size_t(y) * image.width + x) * 4;
}

// Every byte random: alpha 0 pixels keep colours too, which a lossless format must return.
imageio::Image randomImage(int width, int height, unsigned seed) {
  imageio::Image image = makeImage(width, height);
  // Fixed seed, so the same arguments always give the same picture; rows with the same seed
  // compare equal pictures.
  std::mt19937 rng(seed);
  for (auto& b : image.rgba) b = std::uint8_t(rng());
  return image;
}

imageio::Image opaque(imageio::Image image) {
  // Sets every fourth byte, starting at 3, to 255.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// A smooth photo-like picture: crossing gradients, a soft highlight, a little noise, and a fully
// transparent corner.
imageio::Image photoLike(int width, int height) {
  imageio::Image image = makeImage(width, height);
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 1.5);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      // A bump of height 60 centred at 0.6 of the width and 0.4 of the height.
      const double glow = 60.0 * std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 12.0);
      const double c[3] = {60 + 120 * u + glow, 80 + 90 * v + glow * 0.8, 150 - 80 * u * v + glow * 0.3};
      std::uint8_t* p = pixel(image, x, y);
      // Clamped to 0..255 before the cast, so the noise cannot wrap.
      for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::clamp(c[k] + noise(rng), 0.0, 255.0));
      // The top-left 30 x 20 block is fully transparent.
      p[3] = (x < 30 && y < 20) ? 0 : 255;
    }
  return image;
}

// ---- a GIF read back with giflib ----------------------------------------------------------------

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<GifColorType> colours;
  // -1 when the GIF carries no transparent index.
  int transparent = -1;
};

struct Reader {
  const Bytes* bytes;
  // Read position into bytes for giflib's input callback.
  std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  // Copies as many bytes as asked or as remain, advances, and returns the count, which is 0 at the
  // end.
  const int n = int(std::min<std::size_t>(std::size_t(count), r->bytes->size() - r->at));
  std::memcpy(into, r->bytes->data() + r->at, std::size_t(n));
  r->at += std::size_t(n);
  return n;
}

bool slurp(const Bytes& bytes, DecodedGif& out) {
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readBytes, &error);
  if (!gif) return false;
  // Accepted only with exactly one frame and a global colour map; colours are read from that map.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap;
  if (ok) {
    const SavedImage& frame = gif->SavedImages[0];
    out.width = frame.ImageDesc.Width;
    out.height = frame.ImageDesc.Height;
    // One palette index per pixel, width * height bytes, row by row.
    out.indices.assign(frame.RasterBits, frame.RasterBits + std::size_t(out.width) * out.height);
    out.colours.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    GraphicsControlBlock control{};
    // The transparent index comes from frame 0's graphics control block when it has one.
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) out.transparent = control.TransparentColor;
  }
  // Closed on both paths, after the data has been copied out.
  DGifCloseFile(gif, &error);
  return ok;
}

Bytes encoded(const imageio::Image& image, std::string_view type) {
  Bytes out;
  // EXPECT rather than ASSERT, so a failed encode is recorded and whatever out holds is returned.
  EXPECT_TRUE(imageio::encodeImage(image, type, out)) << type;
  return out;
}

// ---- tests ------------------------------------------------------------------------------------

struct Signature {
  const char* type;
  Bytes head;
};

void PrintTo(const Signature& s, std::ostream* os) { *os << s.type; }

class ImageEncodeSignature : public testing::TestWithParam<Signature> {};

TEST_P(ImageEncodeSignature, StartsWithItsFormatsMagic) {
  const Bytes out = encoded(randomImage(7, 5, 1), GetParam().type);
  ASSERT_GE(out.size(), GetParam().head.size());
  EXPECT_TRUE(std::equal(GetParam().head.begin(), GetParam().head.end(), out.begin()));
}

// TIFF is expected little-endian: "II" and 42.
INSTANTIATE_TEST_SUITE_P(
    ImageEncode, ImageEncodeSignature,
    testing::Values(Signature{"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
                    Signature{"jpg", {0xff, 0xd8, 0xff}}, Signature{"bmp", {'B', 'M'}},
                    Signature{"tiff", {'I', 'I', 42, 0}}, Signature{"gif", {'G', 'I', 'F', '8', '9', 'a'}}),
    [](const auto& info) { return std::string(info.param.type); });

TEST(ImageEncode, RefusesOtherTypesAndBrokenImages) {
  // Preset non-empty; each refused type must leave out empty.
  Bytes out{1, 2, 3};
  // Type names are exact and case-sensitive: "jpeg", "JPG", "tif" and "PNG" are refused.
  for (const char* type : {"webp", "jpeg", "JPG", "tif", "PNG", "", "jpf"}) {
    EXPECT_FALSE(imageio::encodeImage(randomImage(4, 4, 2), type, out)) << type;
    EXPECT_TRUE(out.empty()) << type;
  }
  imageio::Image shortBuffer = randomImage(4, 4, 3);
  shortBuffer.rgba.pop_back();
  // A zero width, and a buffer one byte short of 4 * 4 * 4.
  for (const imageio::Image& broken : {makeImage(0, 4), shortBuffer})
    for (const char* type : {"png", "gif"}) EXPECT_FALSE(imageio::encodeImage(broken, type, out)) << type;
}

struct LosslessRow {
  const char* name;
  const char* type;
  imageio::Image (*picture)();
};

void PrintTo(const LosslessRow& row, std::ostream* os) { *os << row.name; }

class ImageEncodeLossless : public testing::TestWithParam<LosslessRow> {};

// Transparent pixels keep their colour, and partly transparent ones theirs unmultiplied.
TEST_P(ImageEncodeLossless, DecodesBackByteForByte) {
  // A 37 x 23 random picture, so alpha 0 and partial alpha pixels with arbitrary colour are all
  // present.
  const imageio::Image image = GetParam().picture();
  imageio::Image back;
  ASSERT_TRUE(imageio::decodeImage(encoded(image, GetParam().type), std::string("a.") + GetParam().type, back));
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 23);
  EXPECT_EQ(back.rgba, image.rgba);
}

INSTANTIATE_TEST_SUITE_P(
    ImageEncode, ImageEncodeLossless,
    testing::Values(LosslessRow{"TransparentPng", "png", [] { return randomImage(37, 23, 4); }},
                    LosslessRow{"TransparentTiff", "tiff", [] { return randomImage(37, 23, 4); }},
                    LosslessRow{"OpaqueTiff", "tiff", [] { return opaque(randomImage(37, 23, 4)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a TIFF read back with libtiff ---------------------------------------------------------------

std::vector<std::string> g_tiffComplaints;

void keepComplaint(const char* module, const char* format, va_list args) {
  char text[512];
  // Formats at most 511 characters; a longer message is cut. module may be null.
  std::vsnprintf(text, sizeof text, format, args);
  g_tiffComplaints.push_back(std::string(module ? module : "") + ": " + text);
}

// libtiff's warnings and errors while it lives, instead of on stderr.
class TiffComplaints {
 public:
  // Installs both handlers, keeping the previous ones to restore, and drops complaints left from
  // before.
  TiffComplaints()
      : m_warning(TIFFSetWarningHandler(keepComplaint)), m_error(TIFFSetErrorHandler(keepComplaint)) {
    g_tiffComplaints.clear();
  }
  ~TiffComplaints() {
    TIFFSetWarningHandler(m_warning);
    TIFFSetErrorHandler(m_error);
  }
  // Each complaint so far is a failure of the test.
  void expectNone() const {
    // Clears the list afterwards, so each complaint fails the test once.
    for (const std::string& complaint : g_tiffComplaints) ADD_FAILURE() << complaint;
    g_tiffComplaints.clear();
  }

 private:
  TIFFErrorHandler m_warning, m_error;
};

struct TiffRow {
  const char* name;
  imageio::Image (*picture)();
  int samples;  // RGB for an opaque picture; RGB and an unassociated alpha otherwise
};

void PrintTo(const TiffRow& row, std::ostream* os) { *os << row.name; }

class ImageEncodeTiff : public testing::TestWithParam<TiffRow> {};

// An opaque picture has nothing to say in an alpha sample: plain RGB, which no reader can take
// for anything else. Transparency is kept as an alpha sample marked unassociated, since the
// colour is straight.
TEST_P(ImageEncodeTiff, LibtiffReadsItWithoutAWarningAndGetsThePixelsBack) {
  const imageio::Image image = GetParam().picture();
  const Bytes tiff = encoded(image, "tiff");
  test::TempDir dir;
  const std::string path = (dir / "saved.tiff").string();
  // libtiff reads a path, so the bytes are written out first. The temporary stream is closed at
  // the end of this statement, before TIFFOpen.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()), std::streamsize(tiff.size()));

  const TiffComplaints complaints;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  // TIFFOpen reads the first directory, so tag complaints show up here.
  complaints.expectNone();
  ASSERT_TRUE(tif);
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 0, bits = 0, photometric = 0, planar = 0, extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // TIFFGetField returns 1 when the tag is present; with one extra sample, extra points to its
  // kind.
  const bool hasExtra = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1;
  EXPECT_EQ(width, std::uint32_t(image.width));
  EXPECT_EQ(height, std::uint32_t(image.height));
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  // ASSERT, since the scanline reading below assumes contiguous samples.
  ASSERT_EQ(planar, PLANARCONFIG_CONTIG);
  ASSERT_EQ(samples, GetParam().samples);
  if (samples == 4) {
    ASSERT_TRUE(hasExtra);
    ASSERT_EQ(extraCount, 1);
    EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
  } else {
    EXPECT_TRUE(!hasExtra || extraCount == 0);
  }

  std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
  // At 8 bits with contiguous samples, a row is width * samples bytes.
  ASSERT_EQ(row.size(), std::size_t(width) * samples);
  int differing = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1) << "row " << y;
    for (std::uint32_t x = 0; x < width; ++x)
      for (int k = 0; k < samples; ++k)
        differing += row[std::size_t(x) * samples + k] != image.rgba[(std::size_t(y) * width + x) * 4 + k];
  }
  TIFFClose(tif);
  EXPECT_EQ(differing, 0);
  // Warnings raised while reading the rows also fail the test.
  complaints.expectNone();
}

INSTANTIATE_TEST_SUITE_P(
    ImageEncode, ImageEncodeTiff,
    testing::Values(TiffRow{"Opaque", [] { return opaque(photoLike(64, 48)); }, 3},
                    TiffRow{"WithTransparency", [] { return randomImage(37, 23, 6); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageEncode, OpaqueFormatsDropAlpha) {
  imageio::Image image = randomImage(16, 8, 5);
  imageio::Image back;
  // BMP must keep every colour byte and make alpha 255.
  ASSERT_TRUE(imageio::decodeImage(encoded(image, "bmp"), "a.bmp", back));
  ASSERT_EQ(back.rgba.size(), image.rgba.size());
  for (std::size_t i = 0; i < image.rgba.size(); ++i)
    EXPECT_EQ(back.rgba[i], i % 4 == 3 ? 255 : image.rgba[i]) << "byte " << i;

  // JPEG at quality 90 keeps a smooth picture close.
  image = photoLike(64, 48);
  ASSERT_TRUE(imageio::decodeImage(encoded(image, "jpg"), "a.jpg", back));
  ASSERT_EQ(back.width, 64);
  double error = 0;
  int counted = 0;
  // Alpha must come back 255 everywhere; colour is measured as the mean absolute error per
  // channel.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    EXPECT_EQ(back.rgba[i + 3], 255);
    if (image.rgba[i + 3] == 0) continue;  // the transparent corner's colour is whatever it was
    for (int k = 0; k < 3; ++k) error += std::abs(int(back.rgba[i + k]) - int(image.rgba[i + k]));
    counted += 3;
  }
  EXPECT_LT(error / counted, 4.0);
}

TEST(ImageEncode, GifOfFewColoursIsExact) {
  // 200 colours plus transparent pixels, and exactly 256 opaque colours.
  for (const int colours : {200, 256}) {
    // Pixel i takes palette entry i mod colours, so every colour is used. The green channel wraps
    // modulo 256.
    imageio::Image image = makeImage(40, 30);
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (int c = 0; c < colours; ++c)
      palette.push_back({std::uint8_t(c), std::uint8_t(c * 37), std::uint8_t(255 - c * 11)});
    for (int i = 0; i < 40 * 30; ++i) {
      std::uint8_t* p = image.rgba.data() + 4 * i;
      const auto& c = palette[std::size_t(i) % palette.size()];
      std::copy(c.begin(), c.end(), p);
      // Only in the 200-colour case does every 97th pixel get alpha 127. At 256 colours no pixel
      // is transparent, so every index holds a colour.
      p[3] = colours == 200 && i % 97 == 0 ? 127 : 128;  // alpha 127 is transparent, 128 not
    }
    DecodedGif gif;
    ASSERT_TRUE(slurp(encoded(image, "gif"), gif)) << colours;
    ASSERT_EQ(gif.width, 40);
    ASSERT_EQ(gif.height, 30);
    // The expected transparent index is 200, the first one after the colours; with 256 colours
    // there is none.
    EXPECT_EQ(gif.transparent, colours == 200 ? 200 : -1);
    for (int i = 0; i < 40 * 30; ++i) {
      const std::uint8_t* p = image.rgba.data() + 4 * i;
      const int index = gif.indices[std::size_t(i)];
      // Alpha below 128 must map to the transparent index, and any other pixel to its exact
      // colour.
      if (p[3] < 128) {
        EXPECT_EQ(index, gif.transparent) << i;
        continue;
      }
      const GifColorType& c = gif.colours[std::size_t(index)];
      ASSERT_EQ((std::array<int, 3>{c.Red, c.Green, c.Blue}), (std::array<int, 3>{p[0], p[1], p[2]})) << i;
    }
  }
}

TEST(ImageEncode, GifOfAPhotoStaysClose) {
  // 300 x 200 photo-like picture with far more colours than 256 indices can hold.
  const imageio::Image image = photoLike(300, 200);
  DecodedGif gif;
  ASSERT_TRUE(slurp(encoded(image, "gif"), gif));
  ASSERT_EQ(gif.width, 300);
  ASSERT_GE(gif.transparent, 0);
  std::set<int> used;
  double error = 0;
  int counted = 0;
  for (int i = 0; i < 300 * 200; ++i) {
    const std::uint8_t* p = image.rgba.data() + 4 * i;
    const int index = gif.indices[std::size_t(i)];
    if (p[3] == 0) {
      EXPECT_EQ(index, gif.transparent) << i;
      continue;
    }
    // Opaque pixels must never use the transparent index.
    ASSERT_NE(index, gif.transparent) << i;
    used.insert(index);
    const GifColorType& c = gif.colours[std::size_t(index)];
    error += std::abs(c.Red - p[0]) + std::abs(c.Green - p[1]) + std::abs(c.Blue - p[2]);
    counted += 3;
  }
  // Mean absolute error at most 3 per channel, and over 200 distinct indices in use.
  EXPECT_LE(error / counted, 3.0);
  EXPECT_GT(used.size(), 200u);  // the palette is spent on the picture
}

}  // namespace

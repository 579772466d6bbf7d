// CMYK TIFFs (separated, ink set CMYK), as printing workflows and colour-space conversions write
// them, are read as the RGB their inks stand for: R = (1 - C)(1 - K), and so for G and B.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "InProcessDecoder.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Ink fractions and alpha of each pixel of a 3 x 2 picture.
struct Ink {
  double c, m, y, k, alpha;
};
const std::array<Ink, 6> kInks = {{
    {0, 0, 0, 0, 1},            // paper white
    {1, 0, 0, 0, 1},            // cyan
    {0, 1, 0, 0, 0.5},          // magenta, half covering
    {0, 0, 1, 0, 0},            // yellow, clear
    {0, 0, 0, 1, 1},            // black
    {0.5, 0.25, 0, 0.5, 0.8},  // a dark blue
}};

enum class Extra { None, Alpha, PremultipliedAlpha, Unspecified };

struct CmykLayout {
  const char* name;
  int bits = 8;
  Extra extra = Extra::None;
  bool planes = false;
  int orientation = ORIENTATION_TOPLEFT;
};

// Reads the whole file as bytes; a path that cannot be opened gives an empty vector rather than an
// error.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Written with libtiff in strips of one row.
Bytes cmykTiff(const CmykLayout& layout) {
  test::TempDir dir;
  const auto path = dir / "cmyk.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot create " + path.string());
  const int width = 3, height = 2;
  const bool extra = layout.extra != Extra::None;
  // A layout with any extra kind carries a fifth sample, index 4, after C, M, Y and K.
  const int samples = extra ? 5 : 4;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (extra) {
    const std::uint16_t kind = layout.extra == Extra::Alpha                ? EXTRASAMPLE_UNASSALPHA
                               : layout.extra == Extra::PremultipliedAlpha ? EXTRASAMPLE_ASSOCALPHA
                                                                           : EXTRASAMPLE_UNSPECIFIED;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  const double full = layout.bits == 16 ? 65535 : 255;
  // Sample s of a pixel scaled to the bit depth: index 4 is alpha, and with premultiplied alpha
  // each ink is multiplied by it first, e.g. the dark blue's C at 16 bits is 0.5 × 0.8 × 65535 =
  // 26214.
  auto sample = [&](const Ink& ink, int s) {
    const double alpha = layout.extra == Extra::PremultipliedAlpha ? ink.alpha : 1;
    const double value = s == 4 ? ink.alpha : std::array{ink.c, ink.m, ink.y, ink.k}[s] * alpha;
    return std::uint16_t(std::lround(value * full));
  };
  // In planes, each plane holds one sample (perPlane 1, so plane + s is that sample); packed
  // together, there is one plane whose rows hold all samples, and s alone picks them.
  const int planes = layout.planes ? samples : 1, perPlane = samples / planes;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < height; ++y) {
      std::vector<std::uint16_t> row;
      for (int x = 0; x < width; ++x)
        for (int s = 0; s < perPlane; ++s) row.push_back(sample(kInks[y * width + x], plane + s));
      // At 16 bits the values are copied in the host's byte order; at 8 bits std::copy narrows
      // each value to one byte.
      Bytes bytes(row.size() * layout.bits / 8);
      if (layout.bits == 16) std::memcpy(bytes.data(), row.data(), bytes.size());
      else std::copy(row.begin(), row.end(), bytes.begin());
      // With one row per strip, TIFFComputeStrip picks the strip of row y in this plane.
      if (TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y, plane), bytes.data(), tmsize_t(bytes.size())) < 0)
        throw std::runtime_error("cannot write " + path.string());
    }
  }
  // The file is finished only once closed, so it must be closed before its bytes are read.
  TIFFClose(tif);
  return readFile(path);
}

// The 8-bit RGBA a pixel's inks stand for.
Rgba expected(const Ink& ink, Extra extra) {
  // Each colour's light is (1 − ink)(1 − K), e.g. the dark blue gives R = 255 × 0.5 × 0.5 = 63.75
  // → 64, G = 255 × 0.75 × 0.5 ≈ 96, B = 255 × 0.5 = 127.5 → 128.
  auto light = [&](double ink_) { return std::uint8_t(std::lround(255 * (1 - ink_) * (1 - ink.k))); };
  const bool alpha = extra == Extra::Alpha || extra == Extra::PremultipliedAlpha;
  // Only an alpha sample sets the expected alpha (the dark blue's 0.8 gives 204); no extra sample
  // or an unspecified one expects 255.
  return {light(ink.c), light(ink.m), light(ink.y), std::uint8_t(alpha ? std::lround(255 * ink.alpha) : 255)};
}

class TiffCmyk : public testing::TestWithParam<CmykLayout> {};

TEST_P(TiffCmyk, ReadsAsTheRgbOfItsInks) {
  const CmykLayout& layout = GetParam();
  imageio::Image image;
  ASSERT_TRUE(imageio::decodeImage(cmykTiff(layout), "a.tif", image));
  const bool turned = layout.orientation == ORIENTATION_BOTRIGHT;
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  for (int i = 0; i < 6; ++i) {
    // ORIENTATION_BOTRIGHT stores rows and columns reversed, so in the 3 x 2 picture written pixel
    // i decodes at 5 − i.
    const int at = turned ? 5 - i : i;  // turned half round, the last pixel comes first
    const Rgba want = expected(kInks[i], layout.extra);
    const std::uint8_t* got = image.rgba.data() + at * 4;
    // Only the yellow pixel, and only with an alpha sample, expects alpha 0.
    if (want[3] == 0) {
      EXPECT_EQ(got[3], 0) << "pixel " << i;  // a clear pixel's colour is not held
      continue;
    }
    // A tolerance of 1 allows for rounding in the ink-to-RGB conversion and the 16-to-8-bit
    // reduction.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << "pixel " << i << ", channel " << k;
  }
}

// Each case is named after its layout's name field.
INSTANTIATE_TEST_SUITE_P(
    ImageDecoder, TiffCmyk,
    testing::Values(CmykLayout{"EightBits"}, CmykLayout{"SixteenBits", 16},
                    CmykLayout{"EightBitsWithAlpha", 8, Extra::Alpha},
                    CmykLayout{"SixteenBitsWithPremultipliedAlphaInPlanes", 16, Extra::PremultipliedAlpha, true},
                    CmykLayout{"EightBitsWithAnExtraSampleNotAlpha", 8, Extra::Unspecified},
                    CmykLayout{"TurnedHalfRound", 8, Extra::None, false, ORIENTATION_BOTRIGHT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

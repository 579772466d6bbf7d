// TIFF through libtiff. OpenCV's writer stores a fourth sample without saying what it is, which
// readers warn about and may take for colour: here an opaque picture is plain RGB, and one with
// transparency keeps its alpha as an extra sample marked unassociated (the colour is straight).

#include <tiffio.h>

#include <cstring>

#include "Encoders.h"
#include "TiffMemoryFile.h"

namespace imageio::detail {
namespace {

bool writeTiff(TIFF* tif, const Image& image, int samples) {
  const auto width = std::uint32_t(image.width), height = std::uint32_t(image.height);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (ok && samples == 4) {
    const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  }
  std::vector<std::uint8_t> row(std::size_t(width) * samples);
  for (std::uint32_t y = 0; ok && y < height; ++y) {
    const std::uint8_t* from = image.rgba.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) std::memcpy(&row[std::size_t(x) * samples], from + std::size_t(x) * 4, std::size_t(samples));
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  }
  return ok && TIFFFlush(tif) == 1;
}

}  // namespace

bool encodeTiff(const Image& image, std::vector<std::uint8_t>& out) {
  bool opaque = true;
  for (std::size_t i = 3; opaque && i < image.rgba.size(); i += 4) opaque = image.rgba[i] == 255;
  TiffMemoryFile file(out);
  // "l": little-endian, as every TIFF this program wrote before.
  TIFF* tif = file.open("wl");
  if (!tif) return false;
  const bool ok = writeTiff(tif, image, opaque ? 3 : 4);
  TIFFClose(tif);
  return ok;
}

}  // namespace imageio::detail

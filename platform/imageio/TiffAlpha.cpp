// TIFF pictures with alpha, read here with their samples as stored: RGB or grey with an alpha
// sample, 8 or 16 bits, in strips or tiles, interleaved or in planes. The codecs read 8-bit ones
// through libtiff's RGBA reader, which multiplies straight colour by alpha (a picture we saved
// came back darker, and its transparent pixels black), and grey ones without their alpha. Colour
// stored associated with alpha (premultiplied) is divided by it; the orientation tag is applied
// last. Other TIFFs go to the codecs.

#include <tiffio.h>

#include <memory>
#include <opencv2/core.hpp>
#include <optional>

#include "Decoders.h"
#include "TiffMemoryFile.h"
#include "TiffSamples.h"

namespace imageio::detail {
namespace {

// The layout of a picture whose first extra sample is its alpha, and whether that alpha is
// associated; none for any other TIFF.
std::optional<TiffSamples> alphaLayout(TIFF* tif, bool& associated) {
  std::uint16_t photometric = 0, perPixel = 0, extraCount = 0;
  std::uint16_t* extra = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount == 0 ||
      (extra[0] != EXTRASAMPLE_ASSOCALPHA && extra[0] != EXTRASAMPLE_UNASSALPHA)) {
    return std::nullopt;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  const int colours = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
  if (colours == 0 || perPixel != colours + extraCount) return std::nullopt;
  auto s = tiffSamples(tif, colours + 1);
  if (s) s->rgb = colours == 3;
  associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  return s;
}

}  // namespace

ReaderRoute decodeTiffWithAlpha(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  TiffMemoryFile file(bytes);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> handle(file.open("rm"), TIFFClose);
  TIFF* tif = handle.get();
  if (!tif) return ReaderRoute::Codecs;
  bool associated = false;
  const std::optional<TiffSamples> layout = alphaLayout(tif, associated);
  if (!layout) return ReaderRoute::Codecs;
  if (!withinPixelCap(layout->width, layout->height)) return ReaderRoute::Failed;
  cv::Mat picture;
  if (!readTiffSamples(tif, *layout, picture)) return ReaderRoute::Failed;
  if (associated) unpremultiply(picture);
  out = oriented(picture, layout->orientation);
  return ReaderRoute::Decoded;
}

}  // namespace imageio::detail

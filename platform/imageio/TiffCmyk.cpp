// CMYK TIFF pictures (separated, ink set CMYK), which the codecs fail on, read here with their
// samples as stored, 8 or 16 bits, with or without an alpha sample, and turned to RGB by the
// inks' plain complement: R = (1 - C)(1 - K), and so for G and B. libtiff's own RGBA reader does
// the same for 8 bits, but drops the alpha and stops at 8 bits. Extra samples past the alpha
// are dropped; colour stored premultiplied is divided by the alpha first.

#include <tiffio.h>

#include <memory>
#include <opencv2/core.hpp>
#include <optional>

#include "Decoders.h"
#include "HugePages.h"
#include "TiffMemoryFile.h"
#include "TiffSamples.h"

namespace imageio::detail {
namespace {

// The layout of a CMYK picture, with its alpha read when its first extra sample is one; none
// for any other TIFF.
std::optional<TiffSamples> cmykLayout(TIFF* tif, bool& alpha, bool& associated) {
  std::uint16_t photometric = 0, inkSet = INKSET_CMYK, perPixel = 0, extraCount = 0;
  std::uint16_t* extra = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED)
    return std::nullopt;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (inkSet != INKSET_CMYK || perPixel != 4 + extraCount) return std::nullopt;
  alpha = extraCount > 0 && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  return tiffSamples(tif, alpha ? 5 : 4);
}

// C, M, Y, K (and A) to B, G, R (and A), at the same depth.
template <typename Sample>
void toBgr(const cv::Mat& cmyk, cv::Mat& bgr) {
  constexpr std::uint64_t full = Sample(~Sample(0));
  const int from = cmyk.channels(), to = from - 1;
  for (int y = 0; y < cmyk.rows; ++y) {
    const Sample* p = cmyk.ptr<Sample>(y);
    Sample* q = bgr.ptr<Sample>(y);
    for (int x = 0; x < cmyk.cols; ++x, p += from, q += to) {
      const std::uint64_t white = full - p[3];
      for (int k = 0; k < 3; ++k) q[2 - k] = Sample(((full - p[k]) * white + full / 2) / full);
      if (to == 4) q[3] = p[4];
    }
  }
}

}  // namespace

ReaderRoute decodeTiffCmyk(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  TiffMemoryFile file(bytes);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> handle(file.open("rm"), TIFFClose);
  TIFF* tif = handle.get();
  if (!tif) return ReaderRoute::Codecs;
  bool alpha = false, associated = false;
  const std::optional<TiffSamples> layout = cmykLayout(tif, alpha, associated);
  if (!layout) return ReaderRoute::Codecs;
  if (!withinPixelCap(layout->width, layout->height)) return ReaderRoute::Failed;
  cv::Mat cmyk;
  if (!readTiffSamples(tif, *layout, cmyk)) return ReaderRoute::Failed;
  if (associated) unpremultiply(cmyk);
  cv::Mat bgr;
  bgr.allocator = hugePageAllocator();
  bgr.create(cmyk.rows, cmyk.cols, CV_MAKETYPE(cmyk.depth(), alpha ? 4 : 3));
  if (cmyk.depth() == CV_16U) toBgr<std::uint16_t>(cmyk, bgr);
  else toBgr<std::uint8_t>(cmyk, bgr);
  cmyk.release();
  out = oriented(bgr, layout->orientation);
  return ReaderRoute::Decoded;
}

}  // namespace imageio::detail

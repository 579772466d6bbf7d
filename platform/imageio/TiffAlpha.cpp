// TIFF pictures with alpha, so that their colour comes out straight. The codecs read 8-bit ones
// through libtiff's RGBA reader, which multiplies unassociated (straight) colour by alpha: a
// picture we saved came back darker, and its transparent pixels black. Those are read here with
// their samples as stored. Colour stored associated with alpha (premultiplied) is divided by it
// afterwards, whichever reader took the file.

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "Decoders.h"
#include "HugePages.h"
#include "TiffMemoryFile.h"

namespace imageio::detail {
namespace {

static_assert(std::endian::native == std::endian::little, "libtiff's packed RGBA pixels read as R, G, B, A bytes");

// The file's orientation tag applied: the first row and column as stored become the edges it names.
cv::Mat oriented(const cv::Mat& stored, int orientation) {
  cv::Mat turned;
  turned.allocator = hugePageAllocator();
  switch (orientation) {
    case ORIENTATION_TOPRIGHT: cv::flip(stored, turned, 1); break;
    case ORIENTATION_BOTRIGHT: cv::rotate(stored, turned, cv::ROTATE_180); break;
    case ORIENTATION_BOTLEFT: cv::flip(stored, turned, 0); break;
    case ORIENTATION_LEFTTOP: cv::transpose(stored, turned); break;
    case ORIENTATION_RIGHTTOP: cv::rotate(stored, turned, cv::ROTATE_90_CLOCKWISE); break;
    case ORIENTATION_RIGHTBOT:
      cv::transpose(stored, turned);
      cv::rotate(turned, turned, cv::ROTATE_180);
      break;
    case ORIENTATION_LEFTBOT: cv::rotate(stored, turned, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: return stored;
  }
  return turned;
}

// libtiff's RGBA reader, told that the alpha is associated and the rows lie as they should, hands
// over every sample as stored, 8 bits each.
bool readStoredSamples(TIFF* tif, std::uint16_t extraCount, const std::uint16_t* extra, cv::Mat& out) {
  std::vector<std::uint16_t> asAssociated(extra, extra + extraCount);
  asAssociated[0] = EXTRASAMPLE_ASSOCALPHA;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  char message[1024];
  if (!TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extraCount, asAssociated.data()) ||
      !TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) || !TIFFRGBAImageOK(tif, message)) {
    return false;
  }
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif, 0, message)) return false;
  image.req_orientation = ORIENTATION_TOPLEFT;
  cv::Mat rgba;
  rgba.allocator = hugePageAllocator();
  rgba.create(int(image.height), int(image.width), CV_8UC4);
  const bool read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(rgba.data), image.width,
                                     image.height) == 1;
  TIFFRGBAImageEnd(&image);
  if (!read) return false;
  cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2BGRA);
  out = oriented(rgba, orientation);
  return true;
}

template <typename Sample>
void unpremultiplyRows(cv::Mat& bgra) {
  constexpr std::uint64_t full = Sample(~Sample(0));
  for (int y = 0; y < bgra.rows; ++y) {
    Sample* p = bgra.ptr<Sample>(y);
    for (int x = 0; x < bgra.cols; ++x, p += 4) {
      const std::uint64_t a = p[3];
      if (a == 0 || a == full) continue;  // nothing to divide, or nothing to divide by
      for (int k = 0; k < 3; ++k) p[k] = Sample(std::min(full, (p[k] * full + a / 2) / a));
    }
  }
}

}  // namespace

TiffRoute decodeTiffWithAlpha(std::span<const std::uint8_t> bytes, cv::Mat& out, bool& premultiplied) {
  premultiplied = false;
  TiffMemoryFile file(bytes);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> handle(file.open("rm"), TIFFClose);
  TIFF* tif = handle.get();
  if (!tif) return TiffRoute::Codecs;
  std::uint16_t photometric = 0, bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, extraCount = 0;
  std::uint16_t* extra = nullptr;
  const bool alpha = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_RGB &&
                     TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) &&
                     TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) && samples >= 4 &&
                     TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format) && format == SAMPLEFORMAT_UINT &&
                     TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
                     (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  if (!alpha || (bits != 8 && bits != 16)) return TiffRoute::Codecs;
  premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  if (bits == 16) return TiffRoute::Codecs;  // the codecs read 16-bit samples as stored
  return readStoredSamples(tif, extraCount, extra, out) ? TiffRoute::Decoded : TiffRoute::Failed;
}

void unpremultiply(cv::Mat& bgra) {
  if (bgra.channels() != 4) return;
  if (bgra.depth() == CV_8U) unpremultiplyRows<std::uint8_t>(bgra);
  else if (bgra.depth() == CV_16U) unpremultiplyRows<std::uint16_t>(bgra);
}

}  // namespace imageio::detail

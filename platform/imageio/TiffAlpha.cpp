// TIFF pictures with alpha, read here with their samples as stored: RGB or grey with an alpha
// sample, 8 or 16 bits, in strips or tiles, interleaved or in planes. The codecs read 8-bit ones
// through libtiff's RGBA reader, which multiplies straight colour by alpha (a picture we saved
// came back darker, and its transparent pixels black), and grey ones without their alpha. Colour
// stored associated with alpha (premultiplied) is divided by it; the orientation tag is applied
// last. Other TIFFs go to the codecs.

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "Decoders.h"
#include "HugePages.h"
#include "TiffMemoryFile.h"

namespace imageio::detail {
namespace {

// Where a TIFF's colour and alpha samples lie.
struct SampleLayout {
  std::uint32_t width = 0, height = 0;
  int bits = 0;         // 8 or 16
  int colours = 0;      // 1 (grey) or 3 (RGB); the alpha sample follows them
  int perPixel = 0;     // samples a pixel holds, extra samples past the alpha included
  bool planes = false;  // each sample in a plane of its own
  bool tiled = false;
  std::uint32_t blockWidth = 0, blockHeight = 0;  // a tile's, or a strip's (the picture's width)
  bool associated = false;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;

  int channels() const { return colours + 1; }
  // The picture's channel for the file's sample k: OpenCV's order, B G R A or grey A.
  int channelOf(int k) const { return colours == 3 && k < 3 ? 2 - k : k; }
};

// The layout of a picture whose first extra sample is its alpha; none for any other TIFF.
std::optional<SampleLayout> alphaLayout(TIFF* tif) {
  std::uint16_t photometric = 0, bits = 0, perPixel = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  SampleLayout s;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount == 0 ||
      (extra[0] != EXTRASAMPLE_ASSOCALPHA && extra[0] != EXTRASAMPLE_UNASSALPHA) ||
      !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &s.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &s.height)) {
    return std::nullopt;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &s.orientation);
  s.colours = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
  if (s.colours == 0 || (bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT ||
      perPixel != s.colours + extraCount) {
    return std::nullopt;
  }
  s.bits = bits;
  s.perPixel = perPixel;
  s.planes = planar == PLANARCONFIG_SEPARATE;
  s.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  s.tiled = TIFFIsTiled(tif);
  if (s.tiled) {
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &s.blockWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &s.blockHeight))
      return std::nullopt;
  } else {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    s.blockWidth = s.width;
    s.blockHeight = std::min(rowsPerStrip, s.height);
  }
  if (s.blockWidth == 0 || s.blockHeight == 0) return std::nullopt;
  return s;
}

// Every strip or tile of the colour and alpha samples, each copied to its place in the picture.
template <typename Sample>
bool readSamples(TIFF* tif, const SampleLayout& s, cv::Mat& picture) {
  const int perBlockPixel = s.planes ? 1 : s.perPixel;
  const std::uint64_t rowSamples = std::uint64_t(s.blockWidth) * perBlockPixel;
  // How many of a block's rows a number of bytes holds.
  auto rowsIn = [&](tmsize_t bytes) { return std::uint64_t(bytes) / sizeof(Sample) / rowSamples; };
  const tmsize_t blockBytes = s.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  if (blockBytes <= 0 || rowsIn(blockBytes) < s.blockHeight) return false;
  std::vector<Sample> block(std::size_t(blockBytes) / sizeof(Sample));
  const tmsize_t held = tmsize_t(block.size() * sizeof(Sample));
  const int channels = s.channels();
  for (int plane = 0; plane < (s.planes ? channels : 1); ++plane) {
    for (std::uint32_t top = 0; top < s.height; top += s.blockHeight) {
      const std::uint32_t rows = std::min(s.blockHeight, s.height - top);
      for (std::uint32_t left = 0; left < s.width; left += s.blockWidth) {
        const std::uint32_t cols = std::min(s.blockWidth, s.width - left);
        const tmsize_t read =
            s.tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, plane), block.data(), held)
                    : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, plane), block.data(), held);
        if (read < 0 || rowsIn(read) < rows) return false;
        for (std::uint32_t y = 0; y < rows; ++y) {
          const Sample* from = block.data() + std::size_t(y) * s.blockWidth * perBlockPixel;
          Sample* to = picture.ptr<Sample>(int(top + y)) + std::size_t(left) * channels;
          for (std::uint32_t x = 0; x < cols; ++x, from += perBlockPixel, to += channels) {
            if (s.planes) {
              to[s.channelOf(plane)] = from[0];
            } else {
              for (int k = 0; k < channels; ++k) to[s.channelOf(k)] = from[k];
            }
          }
        }
      }
    }
  }
  return true;
}

// Colour divided by alpha, rounded; pixels of alpha 0 stay as they are.
template <typename Sample>
void unpremultiply(cv::Mat& picture) {
  constexpr std::uint64_t full = Sample(~Sample(0));
  const int channels = picture.channels(), alpha = channels - 1;
  for (int y = 0; y < picture.rows; ++y) {
    Sample* p = picture.ptr<Sample>(y);
    for (int x = 0; x < picture.cols; ++x, p += channels) {
      const std::uint64_t a = p[alpha];
      if (a == 0 || a == full) continue;  // nothing to divide by, or nothing to divide
      for (int k = 0; k < alpha; ++k) p[k] = Sample(std::min(full, (p[k] * full + a / 2) / a));
    }
  }
}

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

template <typename Sample>
bool decodeSamples(TIFF* tif, const SampleLayout& s, cv::Mat& out) {
  cv::Mat picture;
  picture.allocator = hugePageAllocator();
  picture.create(int(s.height), int(s.width), CV_MAKETYPE(cv::DataType<Sample>::depth, s.channels()));
  if (!readSamples<Sample>(tif, s, picture)) return false;
  if (s.associated) unpremultiply<Sample>(picture);
  out = oriented(picture, s.orientation);
  return true;
}

}  // namespace

TiffRoute decodeTiffWithAlpha(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  TiffMemoryFile file(bytes);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> handle(file.open("rm"), TIFFClose);
  TIFF* tif = handle.get();
  if (!tif) return TiffRoute::Codecs;
  const std::optional<SampleLayout> layout = alphaLayout(tif);
  if (!layout) return TiffRoute::Codecs;
  if (!withinPixelCap(layout->width, layout->height)) return TiffRoute::Failed;
  const bool decoded = layout->bits == 16 ? decodeSamples<std::uint16_t>(tif, *layout, out)
                                          : decodeSamples<std::uint8_t>(tif, *layout, out);
  return decoded ? TiffRoute::Decoded : TiffRoute::Failed;
}

}  // namespace imageio::detail

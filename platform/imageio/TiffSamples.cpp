/*
 * Reads the layout tags of a TIFF of unsigned 8- or 16-bit samples into a TiffSamples, then copies
 * each strip or tile into a cv::Mat of the kept channels. tiffSamples must come first:
 * readTiffSamples takes its sizes, block shape, planar flag and kept count from it, and channelOf
 * reorders by the rgb flag, which tiffSamples leaves false. unpremultiply and oriented work on the
 * picture afterwards, at either depth.
 */
#include "TiffSamples.h"

#include <algorithm>
#include <vector>

#include "Decoders.h"
#include "HugePages.h"

namespace imageio::detail {
namespace {

template <typename Sample>
bool readSamples(TIFF* tif, const TiffSamples& s, cv::Mat& picture) {
  // A planar block holds one sample a pixel; an interleaved one holds all perPixel, of which only
  // the first kept are copied (perPixel 5, kept 4: the fifth is stepped over).
  const int perBlockPixel = s.planes ? 1 : s.perPixel;
  const std::uint64_t rowSamples = std::uint64_t(s.blockWidth) * perBlockPixel;
  // How many of a block's rows a number of bytes holds.
  auto rowsIn = [&](tmsize_t bytes) { return std::uint64_t(bytes) / sizeof(Sample) / rowSamples; };
  const tmsize_t blockBytes = s.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  // A block holding fewer than blockHeight whole rows would let the copy below run past the
  // buffer, so the layout is refused before anything is read.
  if (blockBytes <= 0 || rowsIn(blockBytes) < s.blockHeight) return false;
  std::vector<Sample> block(std::size_t(blockBytes) / sizeof(Sample));
  const tmsize_t held = tmsize_t(block.size() * sizeof(Sample));
  const int channels = s.kept;
  // In planar files only the first kept planes are read, each filling one channel of every pixel.
  for (int plane = 0; plane < (s.planes ? channels : 1); ++plane) {
    // Blocks at the bottom and right edges are clipped: height 100 with blockHeight 32 gives tops
    // 0, 32, 64 and 96, the last with 4 rows.
    for (std::uint32_t top = 0; top < s.height; top += s.blockHeight) {
      const std::uint32_t rows = std::min(s.blockHeight, s.height - top);
      for (std::uint32_t left = 0; left < s.width; left += s.blockWidth) {
        const std::uint32_t cols = std::min(s.blockWidth, s.width - left);
        const tmsize_t read =
            s.tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, plane), block.data(), held)
                    : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, plane), block.data(), held);
        // A block decoded shorter than the rows it must supply fails the whole picture.
        if (read < 0 || rowsIn(read) < rows) return false;
        for (std::uint32_t y = 0; y < rows; ++y) {
          // Rows in a block are blockWidth samples-per-pixel apart even where only cols of them
          // fall inside the picture, as in a tile over the right edge.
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

template <typename Sample>
void unpremultiplySamples(cv::Mat& picture) {
  // The largest sample value: 255 for 8 bits, 65535 for 16.
  constexpr std::uint64_t full = Sample(~Sample(0));
  const int channels = picture.channels(), alpha = channels - 1;
  for (int y = 0; y < picture.rows; ++y) {
    Sample* p = picture.ptr<Sample>(y);
    for (int x = 0; x < picture.cols; ++x, p += channels) {
      const std::uint64_t a = p[alpha];
      if (a == 0 || a == full) continue;  // nothing to divide by, or nothing to divide
      // Rounded to the nearest: with 8 bits, colour 64 and alpha 128 give (64*255+64)/128 = 128. A
      // colour above its alpha would pass full and is clamped to it (200 over alpha 100 gives
      // 255).
      for (int k = 0; k < alpha; ++k) p[k] = Sample(std::min(full, (p[k] * full + a / 2) / a));
    }
  }
}

}  // namespace

std::optional<TiffSamples> tiffSamples(TIFF* tif, int kept) {
  std::uint16_t bits = 0, perPixel = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  TiffSamples s;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &s.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &s.height))
    return std::nullopt;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &s.orientation);
  // Only unsigned 8- or 16-bit samples are read, and the file must hold at least as many samples a
  // pixel as are to be kept.
  if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || kept < 1 || perPixel < kept) return std::nullopt;
  s.bits = bits;
  s.kept = kept;
  s.perPixel = perPixel;
  s.planes = planar == PLANARCONFIG_SEPARATE;
  s.tiled = TIFFIsTiled(tif);
  if (s.tiled) {
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &s.blockWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &s.blockHeight))
      return std::nullopt;
  } else {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    s.blockWidth = s.width;
    // The strip height is clamped to the picture's, so a strip never counts as holding more rows
    // than there are.
    s.blockHeight = std::min(rowsPerStrip, s.height);
  }
  // A zero block size would make readSamples step by nothing and never end; a picture of height 0
  // ends here too, its strip height clamped to 0.
  if (s.blockWidth == 0 || s.blockHeight == 0) return std::nullopt;
  return s;
}

bool readTiffSamples(TIFF* tif, const TiffSamples& s, cv::Mat& picture) {
  // The allocator is set before create, so the pixel buffer comes from it.
  picture.allocator = hugePageAllocator();
  picture.create(int(s.height), int(s.width), CV_MAKETYPE(s.bits == 16 ? CV_16U : CV_8U, s.kept));
  return s.bits == 16 ? readSamples<std::uint16_t>(tif, s, picture) : readSamples<std::uint8_t>(tif, s, picture);
}

void unpremultiply(cv::Mat& picture) {
  // Any depth other than 16-bit unsigned is treated as 8-bit.
  if (picture.depth() == CV_16U) unpremultiplySamples<std::uint16_t>(picture);
  else unpremultiplySamples<std::uint8_t>(picture);
}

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
    // Top-left and any unknown value return the stored picture itself, sharing its data rather
    // than copying it.
    default: return stored;
  }
  return turned;
}

}  // namespace imageio::detail

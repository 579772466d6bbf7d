// PNG pictures through libpng with handlers of our own. libpng's default handlers print each
// warning on standard error, and a file of small chunks can draw one a chunk: millions of lines,
// and seconds spent writing them. Here warnings are counted without a word, and a file that draws
// more than a sound file would is refused as damaged; an error ends the decode.
//
// Only the chunks that make the pixels are read: the header, the palette, the transparency and
// the image data. Every other chunk is stepped over, and nothing after the image data is read at
// all, so an eXIf orientation is not applied. Ancillary chunks' checksums go unchecked, or each
// damaged one stepped over would draw a warning; a damaged transparency chunk is used as it is.
//
// libpng leaves a failing call by longjmp: each function that sets the jump point holds nothing
// that needs destroying, and what it gives is only used when it returns normally.

#include <png.h>

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "Decoders.h"
#include "HugePages.h"

namespace imageio::detail {
namespace {

// A sound file draws no warning at all; a damaged one a few.
constexpr int kMostWarnings = 100;

// libpng's own bound on one chunk's length, kept as it was built: a file whose ancillary chunks
// are as long as that still opens.
constexpr png_alloc_size_t kLongestChunk = 8000000;

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  int warnings = 0;
};

[[noreturn]] void stop(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void warned(png_structp png, png_const_charp) {
  if (++static_cast<Source*>(png_get_error_ptr(png))->warnings > kMostWarnings) png_longjmp(png, 1);
}

void readFrom(png_structp png, png_bytep into, std::size_t count) {
  Source& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (count > source.bytes.size() - source.at) png_error(png, "cut short");
  std::memcpy(into, source.bytes.data() + source.at, count);
  source.at += count;
}

// The picture as the decoder keeps it (Decoders.h): grey as one channel, with 1, 2 and 4 bits
// spread to 8 and a transparent grey not made alpha; colour as three (BGR); grey with alpha,
// colour with alpha and a palette or colour with a transparent entry as four (BGRA); 8 or 16 bits,
// in the machine's byte order. None when libpng would lay the rows out otherwise.
std::optional<int> layOut(png_structp png, png_infop info) {
  const int colour = png_get_color_type(png, info), bits = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  int channels = 1;
  if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE) channels = transparency ? 4 : 3;
  else if (colour & PNG_COLOR_MASK_ALPHA) channels = 4;

  if (bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  if (channels == 4) png_set_tRNS_to_alpha(png);
  else png_set_strip_alpha(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_COLOR) && bits < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colour & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  else if (channels == 4) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int depth = bits == 16 ? CV_16U : CV_8U;
  const std::size_t rowBytes = std::size_t(png_get_image_width(png, info)) * channels * (bits == 16 ? 2 : 1);
  if (png_get_channels(png, info) != channels || png_get_rowbytes(png, info) != rowBytes) return std::nullopt;
  return CV_MAKETYPE(depth, channels);
}

// The header and the chunks before the image data; the pixels' type, none when they cannot be read.
std::optional<int> readHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return std::nullopt;
  png_read_info(png, info);
  if (!withinPixelCap(png_get_image_width(png, info), png_get_image_height(png, info))) return std::nullopt;
  return layOut(png, info);
}

bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

bool decodePng(std::span<const std::uint8_t> bytes, cv::Mat& out) {
  Source source{bytes};
  Reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, stop, warned);
  if (!reader.png) return false;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return false;
  png_structp png = reader.png;
  png_set_read_fn(png, &source, readFrom);
  png_set_benign_errors(png, 1);  // as warnings, counted
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
  png_set_user_limits(png, kMaxCodecSide, kMaxCodecSide);
  png_set_chunk_cache_max(png, 1);  // no ancillary chunk is kept
  png_set_chunk_malloc_max(png, kLongestChunk);

  const std::optional<int> type = readHeader(png, reader.info);
  if (!type) return false;
  cv::Mat decoded;
  decoded.allocator = hugePageAllocator();
  decoded.create(int(png_get_image_height(png, reader.info)), int(png_get_image_width(png, reader.info)), *type);
  std::vector<png_bytep> rows(decoded.rows);
  for (int y = 0; y < decoded.rows; ++y) rows[y] = decoded.ptr(y);
  if (!readRows(png, rows.data())) return false;
  out = std::move(decoded);
  return true;
}

}  // namespace imageio::detail

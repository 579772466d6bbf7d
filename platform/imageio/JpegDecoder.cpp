// JPEG pictures through the codecs, and those whose data ends without its end-of-image marker,
// which encoders and transfers drop. The codecs' reader of data in memory takes the end of the
// bytes for data yet to come: it leaves the last rows unwritten and fails a progressive picture.
// Such data is first read by libjpeg itself, which puts an end marker after the bytes and warns
// when a scan needs bits past them (JWRN_HIT_MARKER).
// Whole, it goes to the codecs with its marker put back, and decodes to the pixels the file with
// it gives; cut inside a scan, it is refused. That its data holds every scan is the walk's
// judgement (scanRefusalOf).
//
// libjpeg leaves a failing call by longjmp: the function that sets the jump point holds nothing
// that needs destroying but libjpeg's own state.

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE without declaring them
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h, whose types its macros use

#include "Decoders.h"
#include "JpegMarkers.h"

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

// What libjpeg warned of while reading a picture.
struct Warnings : jpeg_error_mgr {
  std::jmp_buf failed;
  bool ranOut = false;    // a scan needed bits past the data
  bool leftOver = false;  // bytes were stepped over before a marker
  // Any other, of damaged data or metadata: data without its end marker is taken as whole only
  // when libjpeg tells of nothing else.
  bool other = false;
};

[[noreturn]] void fail(j_common_ptr reader) { std::longjmp(static_cast<Warnings*>(reader->err)->failed, 1); }

void warn(j_common_ptr reader, int level) {
  if (level >= 0) return;  // a trace, not a warning
  auto& warnings = *static_cast<Warnings*>(reader->err);
  switch (warnings.msg_code) {
    case JWRN_JPEG_EOF: break;  // the end marker put after the bytes
    case JWRN_HIT_MARKER: warnings.ranOut = true; break;
    case JWRN_EXTRANEOUS_DATA: warnings.leftOver = true; break;
    default: warnings.other = true;
  }
}

enum class Reading { Whole, WithBytesLeftOver, RanOut, Damaged };

// libjpeg's reading of the bytes to the end of its last scan, an end marker put after them. Every
// block is entropy-decoded; the picture is made at an eighth of its size, which costs little more.
Reading readToTheEnd(Bytes bytes) {
  jpeg_decompress_struct reader{};
  Warnings warnings{};
  reader.err = jpeg_std_error(&warnings);
  warnings.error_exit = fail;
  warnings.emit_message = warn;
  if (setjmp(warnings.failed)) {
    jpeg_destroy_decompress(&reader);
    return Reading::Damaged;
  }
  jpeg_create_decompress(&reader);
  jpeg_mem_src(&reader, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&reader, TRUE);
  reader.scale_num = 1;
  reader.scale_denom = 8;
  jpeg_start_decompress(&reader);
  const JSAMPARRAY row = (*reader.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&reader), JPOOL_IMAGE,
                                                     reader.output_width * reader.output_components, 1);
  while (reader.output_scanline < reader.output_height) jpeg_read_scanlines(&reader, row, 1);
  jpeg_finish_decompress(&reader);
  jpeg_destroy_decompress(&reader);
  if (warnings.other) return Reading::Damaged;
  if (warnings.ranOut) return Reading::RanOut;
  return warnings.leftOver ? Reading::WithBytesLeftOver : Reading::Whole;
}

// Data without its end marker holds every block of its last scan. A run of zero bytes at the
// file's end (a transfer's padding, a file made at its size before it was written) is taken for
// padding but for its first byte, which may be the stuffing after a 0xFF or a last byte of zero
// bits. The run is the data's own only where libjpeg needs every byte of it, the last included,
// and no more: a plain picture may code all its blocks as zero bits. Data cut short and padded
// passes only where its decode happens to end in that last byte.
bool wholeWithoutItsEnd(Bytes bytes) {
  const auto lastNonZero = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t b) { return b != 0; });
  const std::size_t zeros = std::size_t(lastNonZero - bytes.rbegin());
  const Reading lessTheZeros = readToTheEnd(bytes.first(bytes.size() - zeros + std::min<std::size_t>(zeros, 1)));
  if (lessTheZeros == Reading::Whole || lessTheZeros == Reading::WithBytesLeftOver) return true;
  return zeros > 1 && lessTheZeros == Reading::RanOut && readToTheEnd(bytes) == Reading::Whole &&
         readToTheEnd(bytes.first(bytes.size() - 1)) == Reading::RanOut;
}

bool decodeWhole(Bytes bytes, cv::Mat& decoded) {
  const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
  cv::imdecode(encoded, cv::IMREAD_COLOR, &decoded);
  return !decoded.empty();
}

}  // namespace

bool decodeJpeg(Bytes bytes, cv::Mat& decoded) {
  if (jpegEndsAtItsMarker(bytes)) return decodeWhole(bytes, decoded);
  if (bytes.size() > INT_MAX - 2) return false;
  if (!wholeWithoutItsEnd(bytes)) {
    std::fprintf(stderr, "image refused: a JPEG without its end-of-image marker whose data runs out inside a scan, "
                         "or is damaged\n");
    return false;
  }
  std::vector<std::uint8_t> ended;
  ended.reserve(bytes.size() + 2);
  ended.assign(bytes.begin(), bytes.end());
  ended.insert(ended.end(), {0xFF, kJpegEndOfImage});
  return decodeWhole(ended, decoded);
}

}  // namespace imageio::detail

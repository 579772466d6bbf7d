#pragma once
// Internals of the image decoder: the size check, the two decoding routes and the conversion of
// what they give to RGBA.

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ImageDecoder.h"

namespace imageio::detail {

struct PixelSize {
  std::uint64_t width = 0, height = 0;
  // What one decoded pixel takes at the file's own depth and channels, as the codecs keep it
  // (an upper bound where the header leaves it open).
  std::uint64_t bytesPerPixel = 4;
};

// Largest decoded picture accepted, at the file's own depth, before it becomes RGBA.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;

// The codecs' own limit on either side (OPENCV_IO_MAX_IMAGE_WIDTH and _HEIGHT, read when the
// library loads). They refuse a larger side by throwing, after some formats (EXR, PFM, Radiance,
// Sun raster) were copied to a temporary file, which then stays behind.
inline constexpr std::uint64_t kMaxCodecSide = std::uint64_t{1} << 20;

// What a file may hold beside its pixels coded their largest: ICC profiles, EXIF previews,
// comments, a camera's motion clip after the picture.
inline constexpr std::uint64_t kMostMetadataBytes = std::uint64_t{64} << 20;

class HeaderSource;

// The size a file declares in its header, read without decoding and as its codec reads it, for
// every format the codecs decode; nullopt for any other data, a header cut short, one past what
// may be read of the file (HeaderSource), one the codec could read another way (a size tag given
// twice, an attribute claiming more bytes than the file holds), or a TIFF tile far larger than
// its picture. why: the reason for nullopt when it is more than "not a picture", else empty;
// refusal: the reason for nullopt as the user is told it (Undecodable, or TooManyPackets).
std::optional<PixelSize> headerSize(HeaderSource& source, std::string* why = nullptr, Refusal* refusal = nullptr);
// The same of contents in memory, read as if from a file.
std::optional<PixelSize> headerSize(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

bool withinPixelCap(std::uint64_t width, std::uint64_t height);

// The first of the limits on a declared size that it is over, in the order they are judged: the
// pixel cap (a side of 0 included), the codecs' side limit, the decoded bytes at its own depth.
enum class SizeLimit { None, Pixels, CodecSide, DecodedBytes };
SizeLimit sizeLimitOver(const PixelSize& size);

// Why a declared picture may not be decoded (one line), or empty when it may: the pixel cap, the
// codecs' side limit, the decoded bytes at its own depth, for PNG what its compressed data can
// hold, and a file larger than its pixels coded their largest and metadata could make it.
// bytes: the file's first bytes at least; fileSize: the whole file's.
std::string refusalOf(const PixelSize& size, std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// Most scans a JPEG may have. A progressive decoder passes over every block of the picture at
// each scan, whatever the scan holds: at the largest size accepted a scan costs about 26 ms of
// CPU, and 3,000 tiny scans freeze a caller for 100 s. The encoders' own progressions write 6
// scans for grey, 10 for colour, 14 for RGB and 18 for CMYK (cjpeg, jpegtran and ImageMagick
// alike), a sequential file one a component; 100 leaves room over all of them for hand-made
// scripts, and adds at most about 3 s to the largest picture's decode, itself 13 s or more.
inline constexpr std::size_t kMaxJpegScans = 100;

// The start-of-scan markers of a JPEG's picture: segments are stepped over by their lengths and
// entropy-coded data to its next marker, up to the first end-of-image.
std::size_t jpegScanCount(std::span<const std::uint8_t> bytes);

// Whether that walk ends at an end-of-image marker, not at the end of the bytes.
bool jpegEndsAtItsMarker(std::span<const std::uint8_t> bytes);

// Why a JPEG may not be decoded for its scans (one line), or empty when it may or is no JPEG.
// bytes: the whole file. Data that ends without its end-of-image marker is refused when its scans
// leave a coefficient of a component short of its last bit, or are coded arithmetically; whether
// its last scan's data holds every block is judged as it is decoded (decodeJpeg).
std::string scanRefusalOf(std::span<const std::uint8_t> bytes);

// Most quality layers a JPEG 2000 may have. The decoder passes over every packet of every layer,
// however little it holds: a 340-byte file of 63,544 layers over a 48 x 40 picture took 22 s in
// an instrumented build under load.
// Encoders write one layer by default and a few dozen at most for progressive transmission (each
// rate or quality step given by hand); the syntax allows 65,535.
inline constexpr std::uint64_t kMaxJpeg2000Layers = 1000;

// Most packets (quality layers x resolutions x components x precincts, over all tiles) a JPEG
// 2000 may have, beside one for every kJpeg2000PixelsPerPacket pixels of its picture. A packet
// costs the decoder about as much as that many pixels, so a larger picture's own decode still
// outweighs its packets. Encoders' output stays far below: one precinct a resolution, six
// resolutions and a few layers give tens of packets a tile and component; 5 layers in tiles of
// 256 x 256 on the largest picture give 370,000 packets, one for 730 pixels, and precincts of
// 128 x 128 with 20 layers one for 200.
inline constexpr std::uint64_t kMaxJpeg2000Packets = 250000;
inline constexpr std::uint64_t kJpeg2000PixelsPerPacket = 64;

class HeaderSource;

// Why a JPEG 2000 codestream may not be decoded for its quality layers or packets (one line), or
// empty when it may, as its main header declares them (image and tiles, coding styles of the
// picture and of single components); nullopt for a main header cut short, damaged or past what
// may be read. at: where the codestream begins. packetLimit, when given, is set to the most
// packets the picture may have when they or its layers are the reason: past the layer bound, the
// packets of that many layers.
std::optional<std::string> jpeg2000PacketRefusal(HeaderSource& source, std::uint64_t at,
                                                 std::uint64_t* packetLimit = nullptr);

// Whether the codecs decode the format the bytes begin with only from a file (EXR, PFM, Radiance,
// Sun raster): given bytes in memory, they would write them to a temporary file of their own.
bool decodedFromAFile(std::span<const std::uint8_t> bytes);

// These may throw (OpenCV errors, memory exhaustion); the public functions turn that into false.

// Decoded pictures are kept as the decoders give them: 1 to 4 channels in OpenCV's order (grey,
// grey and alpha, BGR, BGRA), 8 or 16 bits or floating point, within the pixel cap.

// JPEG through the codecs with its EXIF orientation applied, every other format unchanged.
bool decodeWithCodecs(std::span<const std::uint8_t> bytes, cv::Mat& out);

// JPEG through the codecs, read as colour so that they apply its EXIF orientation. Data without
// its end-of-image marker is decoded only when libjpeg reads every block of its last scan from
// it: then as it would be with the marker, else refused as cut short.
bool decodeJpeg(std::span<const std::uint8_t> bytes, cv::Mat& out);

// PNG through libpng, quietly: 1 to 4 channels of 8 or 16 bits as above, without any EXIF
// orientation; false for a file libpng cannot read or warns of more than a sound file draws.
bool decodePng(std::span<const std::uint8_t> bytes, cv::Mat& out);

// Where a format the codecs read wrongly is read by a reader of our own: Codecs when the file is
// not one it takes, else whether it decoded.
enum class ReaderRoute { Codecs, Decoded, Failed };

// TIFF with alpha: the codecs' reader multiplies straight colour by alpha and drops a grey
// picture's alpha, so RGB or grey of 8 or 16 bits with an alpha sample is read here: its samples
// as stored (grey and alpha as two channels, colour and alpha as four), colour stored
// premultiplied divided by alpha and rounded, the orientation tag applied. Other TIFFs go to the
// codecs.
ReaderRoute decodeTiffWithAlpha(std::span<const std::uint8_t> bytes, cv::Mat& out);

// CMYK TIFF (separated, ink set CMYK), which the codecs fail on: 8 or 16 bits as stored, the
// inks' complement as BGR, an alpha sample kept as a fourth channel (divided out of colour stored
// premultiplied), the orientation tag applied. Other TIFFs go to the codecs.
ReaderRoute decodeTiffCmyk(std::span<const std::uint8_t> bytes, cv::Mat& out);

// BMP coded in runs (RLE8, RLE4), whose rows the codecs run together: read as BGR, every run and
// delta ended at its row's end. Other BMPs go to the codecs.
ReaderRoute decodeRunLengthBmp(std::span<const std::uint8_t> bytes, cv::Mat& out);

enum class RawResult { Decoded, NotRaw, Failed };
// NotRaw: the camera raw decoder does not know the data, so the codecs may try it.
RawResult decodeRaw(std::span<const std::uint8_t> bytes, cv::Mat& out);
// The size decodeRaw develops camera raw data to, from the metadata the raw decoder reads of it.
RawResult identifyRaw(std::span<const std::uint8_t> bytes, PixelSize& size);

// Writes a decoded picture as 8-bit RGBA rows: 16 bits scaled by 1/257, floating point clamped
// to 0..1, grey spread to R, G and B.
void writeRgba(const cv::Mat& decoded, std::uint8_t* rgba, PixelLayout layout);
// The same rows from a picture already written as straight RGBA, top row first.
void writeRgba(const Image& image, std::uint8_t* rgba, PixelLayout layout);

}  // namespace imageio::detail

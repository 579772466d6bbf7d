#include "ImageDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <opencv2/core/utils/logger.hpp>

#include "Decoders.h"
#include "HeaderSource.h"
#include "HugePages.h"
#include "SourceFile.h"
#include "TemporaryCopy.h"

namespace imageio {
namespace {

using detail::FileStamp;
using detail::PixelSize;
using detail::SourceFile;
using detail::statFile;

// OpenCV reads these when asked: EXR support at the first EXR file, so setting it here is in
// time; its own pixel cap already when the library loads, so ours is enforced from the headers.
void configureCodecs() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", std::to_string(kMaxPixels).c_str(), 1);
    // A hostile file can make a codec warn once per packet: millions of lines, and minutes spent
    // writing them. Its errors still show; a level the user sets is kept.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
      cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    }
  });
}

bool hasRawExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "raw" || ext == "arw";
}

// One decoded picture, kept from a size query for the decode of the same file that follows.
struct CachedPicture {
  std::string path;
  FileStamp stamp;
  cv::Mat decoded;
};
std::mutex g_cacheMutex;
std::optional<CachedPicture> g_cache;

bool takeCached(const std::string& path, cv::Mat& decoded) {
  const auto stamp = statFile(path);
  std::lock_guard lock(g_cacheMutex);
  if (!stamp || !g_cache || g_cache->path != path || !(g_cache->stamp == *stamp)) return false;
  decoded = std::move(g_cache->decoded);
  g_cache.reset();
  return true;
}

// The size reasons a user can act on; any other reason to refuse a declared size is the file's
// (a PNG whose data cannot hold its rows), and so is a side of 0.
Refusal sizeRefusal(const PixelSize& size) {
  const Refusal undecodable{.reason = Refusal::Reason::Undecodable};
  if (size.width == 0 || size.height == 0) return undecodable;
  Refusal refusal{.width = size.width, .height = size.height};
  switch (detail::sizeLimitOver(size)) {
    case detail::SizeLimit::Pixels:
      refusal.reason = Refusal::Reason::TooManyPixels;
      refusal.limit = kMaxPixels;
      break;
    case detail::SizeLimit::CodecSide:
      refusal.reason = Refusal::Reason::SideTooLong;
      refusal.limit = detail::kMaxCodecSide;
      break;
    case detail::SizeLimit::DecodedBytes:
      refusal.reason = Refusal::Reason::TooManyBytes;
      refusal.limit = detail::kMaxDecodedBytes;
      refusal.bytesPerPixel = size.bytesPerPixel;
      break;
    case detail::SizeLimit::None: return undecodable;
  }
  return refusal;
}

// The size a picture declares, judged from what its header takes to read (HeaderSource): nullopt
// for no picture the codecs may decode, with the reason on standard error when it is more than
// "not a picture", and in refusal when given.
std::optional<PixelSize> judged(detail::HeaderSource& source, Refusal* refusal = nullptr) {
  std::string why;
  const auto declared = detail::headerSize(source, &why);
  if (declared) why = detail::refusalOf(*declared, source.head(), source.size());
  if (declared && why.empty()) return declared;
  if (!why.empty()) std::fprintf(stderr, "image refused: %s\n", why.c_str());
  if (refusal) *refusal = declared ? sizeRefusal(*declared) : Refusal{.reason = Refusal::Reason::Undecodable};
  return std::nullopt;
}

// The codecs' memory is spent by now: this only keeps a picture of another size than was judged
// from reaching callers that sized their work by the judgement.
bool decodedAsJudged(const cv::Mat& decoded, const PixelSize& declared) {
  const std::uint64_t width = std::uint64_t(decoded.cols), height = std::uint64_t(decoded.rows);
  const bool turned = width == declared.height && height == declared.width;  // EXIF or TIFF orientation
  if ((width == declared.width && height == declared.height) || turned) return true;
  std::fprintf(stderr, "image refused: decoded at %d x %d, its header declares %llu x %llu\n", decoded.cols,
               decoded.rows, static_cast<unsigned long long>(declared.width),
               static_cast<unsigned long long>(declared.height));
  return false;
}

// Every format the codecs read has a known header; anything else (GIF included) is not read.
// A JPEG's scans are judged from the whole file, which only this sees.
bool decodeJudged(std::span<const std::uint8_t> bytes, cv::Mat& decoded) {
  detail::HeaderSource source(bytes);
  const auto declared = judged(source);
  if (!declared) return false;
  if (const std::string why = detail::scanRefusalOf(bytes); !why.empty()) {
    std::fprintf(stderr, "image refused: %s\n", why.c_str());
    return false;
  }
  return detail::decodeWithCodecs(bytes, decoded) && decodedAsJudged(decoded, *declared);
}

bool decode(std::span<const std::uint8_t> bytes, std::string_view fileName, cv::Mat& decoded) {
  configureCodecs();
  if (hasRawExtension(fileName)) {
    switch (detail::decodeRaw(bytes, decoded)) {
      case detail::RawResult::Decoded: return true;
      case detail::RawResult::Failed: return false;
      case detail::RawResult::NotRaw: break;
    }
  }
  return decodeJudged(bytes, decoded);
}

// Whole files handed to the decoders on this thread (decodesOnThisThread).
thread_local std::uint64_t t_decodes = 0;

// A file is read whole only once its header, found within what may be read of it, declares a
// picture that may be decoded. Camera raw files are judged by the raw decoder, from the file.
// refusal: why the file was not decoded, where that is known before the decoders run.
bool decodeFile(const std::string& path, cv::Mat& decoded, FileStamp& stamp, Refusal& refusal) {
  configureCodecs();
  SourceFile file(path);
  std::vector<std::uint8_t> bytes;
  // A read the system failed is told as its error, whatever the header looked like without it.
  const auto systemFailure = [&] {
    if (file.error() != 0) refusal = {.reason = Refusal::Reason::SystemError, .error = file.error()};
    return false;
  };
  if (!file.isOpen()) {
    refusal.reason = Refusal::Reason::NotAFile;
    return systemFailure();
  }
  stamp = file.stamp();
  const auto readWhole = [&] {
    if (!file.read(file.size(), bytes)) return systemFailure();
    ++t_decodes;
    return true;
  };
  if (hasRawExtension(path)) {
    PixelSize raw;
    switch (detail::rawHeaderSize(path, raw)) {
      case detail::RawResult::Decoded: return readWhole() && decode(bytes, path, decoded);
      case detail::RawResult::Failed: return false;
      case detail::RawResult::NotRaw: break;
    }
  }
  detail::HeaderSource source(file);
  if (!judged(source, &refusal)) return systemFailure();
  // The whole file is judged again: it may have changed since its header was.
  return readWhole() && decodeJudged(bytes, decoded);
}

std::optional<PixelSize> codecHeaderSize(const std::string& path) {
  SourceFile file(path);
  if (!file.isOpen()) return std::nullopt;
  detail::HeaderSource source(file);
  const auto declared = detail::headerSize(source);
  if (!declared || !detail::refusalOf(*declared, source.head(), file.size()).empty()) return std::nullopt;
  return declared;
}

bool write(const cv::Mat& decoded, const PixelDestination& destination, PixelLayout layout) {
  std::uint8_t* pixels = destination(decoded.cols, decoded.rows);
  if (!pixels) return false;
  detail::adviseHugePages(pixels, decoded.total() * 4);
  detail::writeRgba(decoded, pixels, layout);
  return true;
}

// Decoding files from users must not throw at callers: a picture too large for memory (or any
// library error) is a failure like any other.
template <typename Work>
bool guarded(Work work) {
  try {
    return work();
  } catch (const std::exception&) {
    return false;
  }
}

// Memory for a decoded picture in an Image of that size.
PixelDestination into(Image& image) {
  return [&image](int width, int height) {
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    return image.rgba.data();
  };
}

}  // namespace

void setTemporaryFolder(const std::string& folder) {
  detail::setCopyFolder(folder);
  setenv("OPENCV_TEMP_PATH", folder.c_str(), 1);
}

bool decodeImage(std::span<const std::uint8_t> bytes, std::string_view fileName, Image& out) {
  return guarded([&] {
    cv::Mat decoded;
    Image image;
    ++t_decodes;
    if (!decode(bytes, fileName, decoded) || !write(decoded, into(image), {})) return false;
    out = std::move(image);
    return true;
  });
}

bool readImageSize(const std::string& path, int& width, int& height) {
  return guarded([&] {
    cv::Mat decoded;
    FileStamp stamp;
    Refusal refusal;
    if (!decodeFile(path, decoded, stamp, refusal)) return false;
    width = decoded.cols;
    height = decoded.rows;
    std::lock_guard lock(g_cacheMutex);
    g_cache = CachedPicture{path, stamp, std::move(decoded)};
    return true;
  });
}

bool readHeaderSize(const std::string& path, int& width, int& height) {
  return guarded([&] {
    std::optional<PixelSize> declared;
    if (hasRawExtension(path)) {
      PixelSize raw;
      switch (detail::rawHeaderSize(path, raw)) {
        case detail::RawResult::Decoded: declared = raw; break;
        case detail::RawResult::Failed: return false;
        case detail::RawResult::NotRaw: break;
      }
    }
    if (!declared) declared = codecHeaderSize(path);
    if (!declared) return false;
    width = int(declared->width);
    height = int(declared->height);
    return true;
  });
}

bool readImage(const std::string& path, const PixelDestination& destination, PixelLayout layout, Refusal* why) {
  Refusal refusal{.reason = Refusal::Reason::Undecodable};
  const bool decoded = guarded([&] {
    cv::Mat picture;
    FileStamp stamp;
    if (!takeCached(path, picture) && !decodeFile(path, picture, stamp, refusal)) return false;
    return write(picture, destination, layout);
  });
  if (decoded) refusal = {};
  if (why) *why = refusal;
  return decoded;
}

void writePixels(const Image& image, std::uint8_t* destination, PixelLayout layout) {
  detail::writeRgba(image, destination, layout);
}

std::uint64_t detail::decodesOnThisThread() { return t_decodes; }

const std::vector<std::string>& readableExtensions() {
  static const std::vector<std::string> kExtensions = {
      "png", "jpg", "jpeg", "jpe", "bmp", "dib", "webp", "tif", "tiff", "pbm", "pgm", "ppm", "pnm", "pam",
      "pfm", "sr",  "ras", "hdr", "pic", "exr", "jp2", "j2k",  "raw",  "arw"};
  return kExtensions;
}

bool readImage(const std::string& path, Image& out, Refusal* why) {
  Image image;
  if (!readImage(path, into(image), {}, why)) return false;
  out = std::move(image);
  return true;
}

}  // namespace imageio

#include "ImageDecoder.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "DecoderLauncher.h"
#include "DecoderProcess.h"
#include "Decoders.h"
#include "HeaderSource.h"
#include "HugePages.h"
#include "HeaderJudgement.h"
#include "HeaderOrientation.h"
#include "SourceFile.h"

namespace imageio {
namespace {

using detail::DecodedPixels;
using detail::FileStamp;
using detail::HelperDecode;
using detail::JudgedPicture;
using detail::SourceFile;
using detail::statFile;

// One decoded picture, kept from a size query for the decode of the same file that follows.
struct CachedPicture {
  std::string path;
  FileStamp stamp;
  HelperDecode decoded;
};
std::mutex g_cacheMutex;
std::optional<CachedPicture> g_cache;

bool takeCached(const std::string& path, PixelLayout layout, HelperDecode& decoded) {
  // Kept in the plain layout only: that is what a size query asks for.
  if (layout.bottomRowFirst || layout.premultiplied) return false;
  const auto stamp = statFile(path);
  std::lock_guard lock(g_cacheMutex);
  if (!stamp || !g_cache || g_cache->path != path || !(g_cache->stamp == *stamp)) return false;
  decoded = std::move(g_cache->decoded);
  g_cache.reset();
  return true;
}

// Files handed to the decoder on this thread (decodesOnThisThread), and on all of them.
thread_local std::uint64_t t_decodes = 0;
std::atomic<std::uint64_t> g_decodes = 0;

// Camera raw files are identified by the decoder, and judged here by the size it gives; every
// other file by its header, found within what may be read of it. Nothing when the file may not be
// decoded.
std::optional<JudgedPicture> judgeFile(const std::string& path, SourceFile& file, Refusal& refusal) {
  detail::HeaderSource source(file);
  JudgedPicture picture;
  picture.readByPath = detail::decodedFromAFile(source.head());
  if (detail::hasRawExtension(path)) {
    detail::RawIdentification identified = detail::identifyInHelper(file.descriptor(), picture.readByPath);
    refusal = identified.refusal;
    if (refusal.reason != Refusal::Reason::None) return std::nullopt;
    if (identified.size) {
      picture.size = *identified.size;
      picture.rawRoute = true;
      return picture;
    }
  }
  const auto declared = detail::judged(source, &refusal);
  if (!declared) return std::nullopt;
  picture.size = *declared;
  picture.turns = detail::turnedAQuarter(source);
  return picture;
}

// A file is handed to the decoder only once it is judged to hold a picture that may be decoded.
HelperDecode decodeFile(const std::string& path, PixelLayout layout, int fitSide, FileStamp& stamp) {
  HelperDecode result;
  Refusal& refusal = result.refusal;
  SourceFile file(path);
  // A read the system failed is told as its error, whatever the header looked like without it.
  const auto systemFailure = [&] {
    if (file.error() != 0) refusal = {.reason = Refusal::Reason::SystemError, .error = file.error()};
    return std::move(result);
  };
  if (!file.isOpen()) {
    refusal.reason = Refusal::Reason::NotAFile;
    return systemFailure();
  }
  stamp = file.stamp();
  const auto picture = judgeFile(path, file, refusal);
  if (!picture) return systemFailure();
  ++t_decodes;
  ++g_decodes;
  // The helper reads the whole file and judges it again: it may have changed since its header was.
  return detail::decodeInHelper(file.descriptor(), *picture, layout, fitSide);
}

bool copyOut(const HelperDecode& decoded, const PixelDestination& destination) {
  std::uint8_t* pixels = destination(decoded.width, decoded.height);
  if (!pixels) return false;
  const std::size_t bytes = std::size_t(decoded.width) * std::size_t(decoded.height) * 4;
  return decoded.pixels.read(pixels, bytes);
}

// Memory for a decoded picture in an Image of that size.
PixelDestination into(Image& image) {
  return [&image](int width, int height) {
    image.width = width;
    image.height = height;
    detail::sizeForWriting(image.rgba, std::size_t(width) * height * 4);
    return image.rgba.data();
  };
}

// Decoding files from users must not throw at callers: memory for a picture's copy (or any
// library error) is a failure like any other.
template <typename Work>
bool guarded(Work work) {
  try {
    return work();
  } catch (const std::exception&) {
    return false;
  }
}

bool readDecoded(const std::string& path, const PixelDestination& destination, PixelLayout layout, int fitSide,
                 bool* scaled, Refusal* why) {
  Refusal refusal{.reason = Refusal::Reason::Undecodable};
  const bool decoded = guarded([&] {
    HelperDecode picture;
    FileStamp stamp;
    if (fitSide > 0 || !takeCached(path, layout, picture)) picture = decodeFile(path, layout, fitSide, stamp);
    refusal = picture.refusal;
    if (refusal.reason != Refusal::Reason::None) return false;
    refusal = {.reason = Refusal::Reason::Undecodable};
    if (scaled) *scaled = picture.width != picture.fullWidth || picture.height != picture.fullHeight;
    return copyOut(picture, destination);
  });
  if (decoded) refusal = {};
  if (why) *why = refusal;
  return decoded;
}

}  // namespace

bool readImageSize(const std::string& path, int& width, int& height) {
  return guarded([&] {
    FileStamp stamp;
    HelperDecode decoded = decodeFile(path, {}, 0, stamp);
    if (decoded.refusal.reason != Refusal::Reason::None) return false;
    width = decoded.width;
    height = decoded.height;
    std::lock_guard lock(g_cacheMutex);
    g_cache = CachedPicture{path, stamp, std::move(decoded)};
    return true;
  });
}

bool readHeaderSize(const std::string& path, int& width, int& height) {
  return guarded([&] {
    SourceFile file(path);
    if (!file.isOpen()) return false;
    Refusal refusal;
    const auto picture = judgeFile(path, file, refusal);
    if (!picture) return false;
    width = int(picture->size.width);
    height = int(picture->size.height);
    return true;
  });
}

bool readHeaderSizeHere(const std::string& path, int& width, int& height, bool& byDecoder) {
  byDecoder = detail::hasRawExtension(path);
  return !byDecoder && readHeaderSize(path, width, height);
}

void startDecoderHelper() { detail::DecoderLauncher::instance().startInBackground(); }

bool readImage(const std::string& path, const PixelDestination& destination, PixelLayout layout, Refusal* why) {
  return readDecoded(path, destination, layout, 0, nullptr, why);
}

bool readImage(const std::string& path, Image& out, Refusal* why) {
  Image image;
  if (!readImage(path, into(image), {}, why)) return false;
  out = std::move(image);
  return true;
}

bool readFittedImage(const std::string& path, int longest, Image& out, bool& scaled, Refusal* why) {
  Image image;
  if (!readDecoded(path, into(image), {}, longest, &scaled, why)) return false;
  out = std::move(image);
  return true;
}

bool readFittedImage(const std::string& path, int longest, const PixelDestination& destination, PixelLayout layout,
                     Refusal* why) {
  return readDecoded(path, destination, layout, longest, nullptr, why);
}

void fitSize(int& width, int& height, int longest) {
  const detail::Fit fit = detail::fitSize(width, height, longest);
  width = fit.width;
  height = fit.height;
}

void writePixels(const Image& image, std::uint8_t* destination, PixelLayout layout) {
  detail::writeRgba(image, destination, layout);
}

std::uint64_t detail::decodesOnThisThread() { return t_decodes; }

std::uint64_t detail::decodesInProcess() { return g_decodes; }

const std::vector<std::string>& readableExtensions() {
  static const std::vector<std::string> kExtensions = {
      "png", "jpg", "jpeg", "jpe", "bmp", "dib", "webp", "tif", "tiff", "pbm", "pgm", "ppm", "pnm", "pam",
      "pfm", "sr",  "ras", "hdr", "pic", "exr", "jp2", "j2k",  "raw",  "arw"};
  return kExtensions;
}

}  // namespace imageio

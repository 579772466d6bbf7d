#include "BundledImage.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "HugePages.h"
#include "JudgedDecode.h"
#include "ResourceLocator.h"
#include "SourceFile.h"

namespace imageio {
namespace {

namespace fs = std::filesystem;

// The resources folder's real path with a closing '/'; empty when there is none.
std::string realRoot() {
  const fs::path root = bundle::resourceRoot();
  if (root.empty()) return {};
  std::error_code ec;
  std::string real = fs::canonical(root, ec).string();
  if (ec || real.empty()) return {};
  if (real.back() != '/') real += '/';
  return real;
}

bool insideRoot(const std::string& real) {
  const std::string root = realRoot();
  return !root.empty() && real.size() > root.size() && real.compare(0, root.size(), root) == 0;
}

// The open file's own path, whatever names and links led to it: no later change of those can
// slip another file in.
std::string realPathOf(int descriptor) {
  std::error_code ec;
  const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), ec);
  return ec ? std::string() : real.string();
}

// The whole file, as the decoder helper would read it, once it is known to be the bundle's.
bool readBundled(const std::string& path, std::vector<std::uint8_t>& bytes) {
  detail::SourceFile file(path);
  if (!file.isOpen()) return false;
  if (!insideRoot(realPathOf(file.descriptor()))) {
    std::fprintf(stderr, "image refused: \"%s\" is not among the program's resources\n", path.c_str());
    return false;
  }
  return file.read(std::size_t(file.size()), bytes);
}

// No camera raw files ship with the program: the codecs alone read its pictures.
bool decodeBundled(const std::string& path, cv::Mat& decoded) {
  std::vector<std::uint8_t> bytes;
  if (!readBundled(path, bytes)) return false;
  detail::configureCodecs();
  return detail::decodeWithHeader(bytes, decoded);
}

}  // namespace

bool isBundledFile(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return !ec && insideRoot(real.string());
}

bool readBundledImage(const std::string& path, const PixelDestination& destination, PixelLayout layout) {
  try {
    cv::Mat decoded;
    if (!decodeBundled(path, decoded)) return false;
    std::uint8_t* pixels = destination(decoded.cols, decoded.rows);
    if (!pixels) return false;
    detail::writeRgba(decoded, pixels, layout);
    return true;
  } catch (const std::exception&) {
    return false;  // memory for the picture, or a codec's own failure
  }
}

bool readBundledImage(const std::string& path, Image& out) {
  Image image;
  const bool decoded = readBundledImage(path, [&image](int width, int height) {
    image.width = width;
    image.height = height;
    detail::sizeForWriting(image.rgba, std::size_t(width) * height * 4);
    return image.rgba.data();
  });
  if (decoded) out = std::move(image);
  return decoded;
}

bool readBundledImageSize(const std::string& path, int& width, int& height) {
  try {
    cv::Mat decoded;
    if (!decodeBundled(path, decoded)) return false;
    width = decoded.cols;
    height = decoded.rows;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool readImageAnywhere(const std::string& path, const PixelDestination& destination, PixelLayout layout) {
  return isBundledFile(path) ? readBundledImage(path, destination, layout) : readImage(path, destination, layout);
}

bool readImageAnywhere(const std::string& path, Image& out) {
  return isBundledFile(path) ? readBundledImage(path, out) : readImage(path, out);
}

bool readImageSizeAnywhere(const std::string& path, int& width, int& height) {
  return isBundledFile(path) ? readBundledImageSize(path, width, height) : readImageSize(path, width, height);
}

}  // namespace imageio

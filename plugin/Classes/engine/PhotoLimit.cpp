#include "PhotoLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ImageDecoder.h"
#include "ImageEncoder.h"

namespace {

// A temporary file beside the target, renamed over it once complete: a reader never sees half a
// copy, and a failed write leaves no file at the target.
bool writeAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
  std::string pattern = (target.parent_path() / ".copy.XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  const bool complete = written == bytes.size() && fsync(fd) == 0;
  if (close(fd) == 0 && complete && std::rename(pattern.c_str(), target.c_str()) == 0) return true;
  unlink(pattern.c_str());
  return false;
}

}  // namespace

bool PhotoLimit::GetLimitedImageSize(int& width, int& height) {
  if (width > height && width > kMaxSide) {
    height = int(std::trunc(double(height) * kMaxSide / width));
    width = kMaxSide;
    return true;
  }
  if (width < height && height > kMaxSide) {
    width = int(std::trunc(double(width) * kMaxSide / height));
    height = kMaxSide;
    return true;
  }
  if (width == height && width > kMaxSide) {
    width = height = kMaxSide;
    return true;
  }
  return false;
}

std::string PhotoLimit::resizeFile(const std::string& path, const imageio::Image& photo, const std::string& folder,
                                   int width, int height, imageio::Image& scaled) {
  if (folder.empty() || width < 1 || height < 1 || photo.width < 1 || photo.height < 1) return "";
  const std::filesystem::path name = std::filesystem::path(path).filename();
  if (name.empty()) return "";
  imageio::Image resized;
  resized.width = width;
  resized.height = height;
  resized.rgba.resize(std::size_t(width) * height * 4);
  try {
    const cv::Mat from(photo.height, photo.width, CV_8UC4, const_cast<std::uint8_t*>(photo.rgba.data()));
    cv::Mat to(height, width, CV_8UC4, resized.rgba.data());
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
  } catch (const cv::Exception&) {
    return "";
  }
  std::vector<std::uint8_t> png;
  const std::filesystem::path target = std::filesystem::path(folder) / name;
  if (!imageio::encodeImage(resized, "png", png) || !writeAtomically(target, png)) return "";
  scaled = std::move(resized);
  return target.string();
}

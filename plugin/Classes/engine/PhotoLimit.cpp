#include "PhotoLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
  const int before[] = {width, height};
  imageio::fitSize(width, height, kMaxSide);
  return width != before[0] || height != before[1];
}

std::string PhotoLimit::writeScaledCopy(const std::string& path, const imageio::Image& scaled,
                                        const std::string& folder) {
  if (folder.empty() || scaled.width < 1 || scaled.height < 1) return "";
  const std::filesystem::path name = std::filesystem::path(path).filename();
  if (name.empty()) return "";
  std::vector<std::uint8_t> png;
  const std::filesystem::path target = std::filesystem::path(folder) / name;
  if (!imageio::encodeImage(scaled, "png", png) || !writeAtomically(target, png)) return "";
  return target.string();
}

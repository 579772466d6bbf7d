#include "PhotoLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ImageDecoder.h"
#include "ImageEncoder.h"

namespace {

// A temporary file beside the target, renamed over it once complete: a reader never sees half a
// copy, and a failed write leaves no file at the target. Returns 0, or the errno of the step that
// failed.
int writeAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
  std::string pattern = (target.parent_path() / ".copy.XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return errno;
  int error = 0;
  std::size_t written = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) written += std::size_t(n);
    // A write that takes nothing of a regular file has found no room.
    else if (n == 0) error = ENOSPC;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(pattern.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(pattern.c_str());
  return error;
}

}  // namespace

bool PhotoLimit::GetLimitedImageSize(int& width, int& height) {
  const int before[] = {width, height};
  imageio::fitSize(width, height, kMaxSide);
  return width != before[0] || height != before[1];
}

std::string PhotoLimit::writeScaledCopy(const std::string& path, const imageio::Image& scaled,
                                        const std::string& folder, int* error) {
  if (error) *error = 0;
  if (folder.empty() || scaled.width < 1 || scaled.height < 1) return "";
  const std::filesystem::path name = std::filesystem::path(path).filename();
  if (name.empty()) return "";
  std::vector<std::uint8_t> png;
  const std::filesystem::path target = std::filesystem::path(folder) / name;
  if (!imageio::encodeImage(scaled, "png", png)) return "";
  const int failed = writeAtomically(target, png);
  if (error) *error = failed;
  return failed == 0 ? target.string() : "";
}

#include "TemporaryCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace imageio::detail {
namespace {

std::mutex g_folderMutex;
std::string g_folder;

std::string copyFolder() {
  std::lock_guard lock(g_folderMutex);
  if (!g_folder.empty()) return g_folder;
  const char* shared = std::getenv("TMPDIR");
  return shared && *shared ? shared : "/tmp";
}

// The Radiance codec leaves its file open when it throws after reading the header (the picture
// too large for memory): its descriptor would keep the copy's storage once the name is gone.
// Nothing closes it later, so closing it here is safe; the path is this copy's alone.
void closeDescriptorsOn(const std::string& path) {
  struct stat copy {};
  if (::stat(path.c_str(), &copy) != 0) return;
  std::vector<int> open;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == copy.st_dev && st.st_ino == copy.st_ino) open.push_back(fd);
  }
  for (const int fd : open) ::close(fd);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(std::size_t(n));
  }
  return true;
}

}  // namespace

TemporaryCopy::TemporaryCopy(std::span<const std::uint8_t> bytes) {
  std::string path = copyFolder() + "/picture.XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = writeAll(fd, bytes);
  if (::close(fd) == 0 && written) {
    m_path = std::move(path);
  } else {
    ::unlink(path.c_str());
  }
}

TemporaryCopy::~TemporaryCopy() {
  if (m_path.empty()) return;
  closeDescriptorsOn(m_path);
  ::unlink(m_path.c_str());
}

void setCopyFolder(const std::string& folder) {
  std::lock_guard lock(g_folderMutex);
  g_folder = folder;
}

}  // namespace imageio::detail

/*
 * Copies a picture's bytes into an anonymous in-memory file named by its /proc/self/fd path. A
 * copy of bytes is written with pwrite and left unsealed. A copy of an open file is read straight
 * into a shared mapping of the memfd, then made read-only, cut to what was read, sealed, and
 * listed in a registry under a mutex so that pathHolding can find its path from its bytes(). The
 * destructor leaves the registry before it unmaps or closes anything.
 */
#include "MemoryCopy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

namespace imageio::detail {
namespace {

std::mutex g_mutex;
// Holds only copies made from a file; pathHolding matches by the span's address and length.
std::vector<const MemoryCopy*> g_copiesOfFiles;

}  // namespace

MemoryCopy::MemoryCopy(std::span<const std::uint8_t> bytes) {
  m_error = copyBytes(bytes);
  if (m_error == 0) m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryCopy::MemoryCopy(int source) {
  m_error = copyFile(source);
  if (m_error != 0) return;
  m_path = "/proc/self/fd/" + std::to_string(m_fd);
  const std::lock_guard lock(g_mutex);
  g_copiesOfFiles.push_back(this);
}

MemoryCopy::~MemoryCopy() {
  {
    const std::lock_guard lock(g_mutex);
    std::erase(g_copiesOfFiles, this);
  }
  // m_mappedBytes, not m_bytes: the mapping keeps the file's first size even when a short read cut
  // the memfd.
  if (m_mapped) ::munmap(const_cast<std::uint8_t*>(m_mapped), m_mappedBytes);
  if (m_fd >= 0) ::close(m_fd);
}

int MemoryCopy::copyBytes(std::span<const std::uint8_t> bytes) {
  m_fd = ::memfd_create("picture", MFD_CLOEXEC);
  if (m_fd < 0) return errno;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes would loop forever, so it fails as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += std::size_t(n);
  }
  return 0;
}

int MemoryCopy::copyFile(int source) {
  struct stat st {};
  if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) return EINVAL;
  m_fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (m_fd < 0) return errno;
  const std::size_t size = std::size_t(st.st_size);
  if (size > 0) {
    if (::ftruncate(m_fd, off_t(size)) != 0) return errno;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_fd, 0);
    if (mapped == MAP_FAILED) return errno;
    m_mapped = static_cast<const std::uint8_t*>(mapped);
    m_mappedBytes = size;
    while (m_bytes < size) {
      const ssize_t n = ::pread(source, static_cast<std::uint8_t*>(mapped) + m_bytes, size - m_bytes, off_t(m_bytes));
      if (n < 0 && errno == EINTR) continue;
      // If the file ends early, the copy keeps only what was read.
      if (n <= 0) break;
      m_bytes += std::size_t(n);
    }
    if (::mprotect(mapped, size, PROT_READ) != 0) return errno;
    if (m_bytes < size && ::ftruncate(m_fd, off_t(m_bytes)) != 0) return errno;
  }
  return ::fcntl(m_fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0 ? 0 : errno;
}

std::string MemoryCopy::pathHolding(std::span<const std::uint8_t> bytes) {
  const std::lock_guard lock(g_mutex);
  for (const MemoryCopy* copy : g_copiesOfFiles) {
    if (copy->m_mapped == bytes.data() && copy->m_bytes == bytes.size()) return copy->m_path;
  }
  return {};
}

}  // namespace imageio::detail

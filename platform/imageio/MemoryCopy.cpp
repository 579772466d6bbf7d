#include "MemoryCopy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace imageio::detail {

MemoryCopy::MemoryCopy(std::span<const std::uint8_t> bytes) {
  m_fd = ::memfd_create("picture", MFD_CLOEXEC);
  if (m_fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
  m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryCopy::~MemoryCopy() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace imageio::detail

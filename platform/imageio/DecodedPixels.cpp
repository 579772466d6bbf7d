/*
 * Owns one memfd descriptor and closes it when destroyed or overwritten. It reports the memfd's
 * size through fstat, its seals through F_GET_SEALS, and its contents through pread.
 */
#include "DecodedPixels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace imageio::detail {

DecodedPixels::~DecodedPixels() {
  if (m_fd >= 0) ::close(m_fd);
}

DecodedPixels& DecodedPixels::operator=(DecodedPixels&& other) noexcept {
  // A self-move is skipped, because it would otherwise close its own descriptor.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

std::uint64_t DecodedPixels::size() const {
  struct stat st {};
  return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

bool DecodedPixels::sealedAgainstWriting() const {
  const int seals = m_fd >= 0 ? ::fcntl(m_fd, F_GET_SEALS) : -1;
  return seals >= 0 && (seals & F_SEAL_WRITE) != 0;
}

bool DecodedPixels::read(std::uint8_t* destination, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    // Reads from offset done and leaves the descriptor's own offset alone. EINTR retries, and an
    // end of file before count bytes returns false.
    const ssize_t n = ::pread(m_fd, destination + done, count - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace imageio::detail

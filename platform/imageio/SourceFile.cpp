/*
 * Opens only regular files of at most INT_MAX bytes and keeps a stamp (device, inode, size,
 * modification time in nanoseconds) taken at open, which statFile's stamp can be compared against.
 * Reads use pread at explicit offsets, clamped to the size seen at open, and each thread counts
 * the bytes it has read.
 */
#include "SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace imageio::detail {
namespace {

thread_local std::uint64_t t_bytesRead = 0;

FileStamp stampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> statFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stampOf(st);
}

SourceFile::SourceFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a file is then refused
  // below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0) {
    m_error = errno;
    return;
  }
  if (::fstat(fd, &st) != 0) {
    m_error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    m_error = EISDIR;
  } else if (S_ISREG(st.st_mode) && st.st_size > INT_MAX) {
    m_error = EFBIG;
  }
  // A FIFO, device or socket is closed with m_error left at 0.
  if (m_error != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  m_fd = fd;
  m_stamp = stampOf(st);
}

SourceFile::~SourceFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SourceFile::readAt(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) {
  if (m_fd < 0) return false;
  // An offset at or past the size seen at open gives an empty result and true.
  bytes.resize(offset < size() ? std::size_t(std::min<std::uint64_t>(count, size() - offset)) : 0);
  std::size_t done = 0;
  int failed = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = errno;
    // A zero return means the file ended early, so the bytes read so far are kept.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  t_bytesRead += done;
  bytes.resize(done);
  if (failed != 0) m_error = failed;
  return failed == 0;
}

std::uint64_t bytesReadOnThisThread() { return t_bytesRead; }

}  // namespace imageio::detail

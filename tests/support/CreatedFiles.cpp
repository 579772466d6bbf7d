#include "CreatedFiles.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test {

CreatedFiles::CreatedFiles(const std::filesystem::path& folder)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (m_fd >= 0) m_watch = inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
}

CreatedFiles::~CreatedFiles() {
  if (m_fd >= 0) ::close(m_fd);
}

// Events are queued when the file is made, so every one made before the call is read here.
std::vector<std::string> CreatedFiles::names() {
  std::vector<std::string> found;
  alignas(inotify_event) char buffer[16 * 1024];
  while (m_fd >= 0) {
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.len > 0) found.emplace_back(buffer + at + sizeof event);
      at += ssize_t(sizeof event + event.len);
    }
  }
  return found;
}

}  // namespace test

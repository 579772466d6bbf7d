/*
 * Builds a Unix socket address from a file path or an abstract name, and makes sockets bound or
 * connected to it. The constructor leaves m_length at zero when the name does not fit. isValid,
 * shown, bind and connect all key off that length, and on an invalid address bind and connect fail
 * with ENAMETOOLONG without making a socket.
 */
#include "HandOverAddress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

HandOverAddress::HandOverAddress(const QByteArray& name) {
  m_address.sun_family = AF_UNIX;
  // A path needs its terminating NUL inside sun_path; an abstract name is exactly its bytes.
  const bool abstract = name.startsWith('\0');
  // Example: a 13-byte path needs 14 bytes with its NUL, while "\0abc" needs 4. Returning here
  // keeps the object invalid.
  if (name.isEmpty() || std::size_t(name.size()) + (abstract ? 0 : 1) > sizeof m_address.sun_path) return;
  std::memcpy(m_address.sun_path, name.constData(), std::size_t(name.size()));
  m_length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()) + (abstract ? 0 : 1));
}

std::string HandOverAddress::shown() const {
  if (!isValid()) return "(no address)";
  const std::size_t bytes = m_length - offsetof(sockaddr_un, sun_path);
  if (!isAbstract()) return std::string(m_address.sun_path);
  // The leading NUL is dropped, so "\0abc" shows as "@abc". A path stops at the NUL left in the
  // zeroed array.
  return "@" + std::string(m_address.sun_path + 1, bytes - 1);
}

int HandOverAddress::bind() const {
  if (!isValid()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Linux gives a socket file the socket's own mode: no moment in which others may connect.
  if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&m_address), m_length) != 0) {
    // errno is saved because close may overwrite it, so the caller sees the failing step's error.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int HandOverAddress::connect() const {
  if (!isValid()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_address), m_length) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool HandOverAddress::peerIsThisUser(int fd) {
  ucred peer = {};
  socklen_t length = sizeof peer;
  // A failed or short getsockopt counts as another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         peer.uid == ::geteuid();
}

#include "LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>

namespace {

// A process that has the file open with its lock taken meanwhile removes it as it ends, and a
// start after it makes a new one: the lock is only the file at the path.
bool isAtPath(int fd, const std::string& path) {
  struct stat open = {}, named = {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool lockedHere(int fd) {
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// The lines QLockFile writes, so that an older Tamlivo reads who holds it.
QByteArray lockInfo() {
  return QByteArray::number(qint64(::getpid())) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
         QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
         QSysInfo::bootUniqueId() + '\n';
}

constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

}  // namespace

LockFile::State LockFile::take(const std::string& path) {
  release();
  m_path = path;
  m_error = 0;
  // Another start may remove the file between the open and the lock, as it ends: then again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd < 0) {
      m_error = errno;
      // One this user may not write (another user's, or its mode taken away): held or not, it is
      // judged read-only, and replaced where no one holds it.
      const int reader = ::open(path.c_str(), O_RDONLY | kOpenFlags);
      if (reader < 0) return State::Unusable;
      const bool free = lockedHere(reader);
      const int lockError = errno;
      const bool removed = free && isAtPath(reader, path) && ::unlink(path.c_str()) == 0;
      ::close(reader);
      if (!free && lockError == EWOULDBLOCK) return State::HeldElsewhere;
      if (!removed) return State::Unusable;
      continue;
    }
    if (!lockedHere(fd)) {
      m_error = errno;
      ::close(fd);
      // Anything else is a file system without such locks: nothing can be judged there.
      return m_error == EWOULDBLOCK ? State::HeldElsewhere : State::Unusable;
    }
    if (!isAtPath(fd, path)) {
      ::close(fd);
      continue;
    }
    // Who holds it is for older readers only: a failed write (a full disk) still leaves it held.
    const QByteArray info = lockInfo();
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t written = ::pwrite(fd, info.constData(), std::size_t(info.size()), 0);
    }
    m_fd = fd;
    return State::Held;
  }
  m_error = EAGAIN;
  return State::Unusable;
}

void LockFile::release() {
  if (m_fd < 0) return;
  // Removed while still held: a start that opened it meanwhile finds it gone and makes a new one.
  if (isAtPath(m_fd, m_path)) ::unlink(m_path.c_str());
  ::close(m_fd);
  m_fd = -1;
}

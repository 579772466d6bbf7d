#include "DocumentLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

// SQLite locks the 512 bytes from 1 GiB on; this byte lies 64 KiB past them. Locks are advisory:
// the byte need not exist.
constexpr off_t kClaimByte = 0x40000000 + 0x10000;

struct Claim {
  int fd = -1;
  int users = 0;
};

std::mutex g_mutex;
// The files this process claims, by device and inode.
std::map<std::pair<dev_t, ino_t>, Claim> g_claims;

struct flock claimRange() {
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kClaimByte;
  range.l_len = 1;
  return range;
}

}  // namespace

DocumentLock::DocumentLock(const std::string& path) {
  std::lock_guard lock(g_mutex);
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return;
  // Opening the file again would be harmless; closing that descriptor would not.
  if (const auto found = g_claims.find({st.st_dev, st.st_ino}); found != g_claims.end()) {
    ++found->second.users;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_claimed = true;
    return;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) claimLocked(fd);
}

DocumentLock::DocumentLock(int fd) {
  if (fd < 0) return;
  // A program this one starts (a browser) would share the claim and keep it after this one ends.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::lock_guard lock(g_mutex);
  claimLocked(fd);
}

DocumentLock& DocumentLock::operator=(DocumentLock&& other) noexcept {
  if (this != &other) {
    release();
    m_device = other.m_device;
    m_inode = other.m_inode;
    m_claimed = std::exchange(other.m_claimed, false);
    m_heldElsewhere = std::exchange(other.m_heldElsewhere, false);
  }
  return *this;
}

void DocumentLock::claimLocked(int fd) {
  struct stat st = {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  m_device = st.st_dev;
  m_inode = st.st_ino;
  if (const auto found = g_claims.find({m_device, m_inode}); found != g_claims.end()) {
    ++found->second.users;
    m_claimed = true;
    ::close(fd);
    return;
  }
  struct flock range = claimRange();
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    // Another program's claim; or a file system without such locks, where the file goes unclaimed.
    m_heldElsewhere = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return;
  }
  g_claims[{m_device, m_inode}] = {fd, 1};
  m_claimed = true;
}

void DocumentLock::release() {
  if (!m_claimed) return;
  m_claimed = false;
  std::lock_guard lock(g_mutex);
  const auto found = g_claims.find({m_device, m_inode});
  if (found == g_claims.end() || --found->second.users > 0) return;
  ::close(found->second.fd);
  g_claims.erase(found);
}

bool DocumentLock::isHeldElsewhere(const std::string& path) {
  std::lock_guard lock(g_mutex);
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0 || g_claims.count({st.st_dev, st.st_ino})) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct flock range = claimRange();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

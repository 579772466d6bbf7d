/*
 * At library load, a constructor moves the process into its own mount namespace and makes all
 * mounts private. Where the process is not root, it also enters a user namespace that maps the
 * caller's ids to 0. The reason this failed, or an empty string, is what privateMountsRefusal
 * returns. Tmpfs mounts only when that succeeded, then lays read-only bind views over folders and
 * fills its inodes or bytes with numbered filler files. Its destructor detaches the views in
 * reverse order, then the tmpfs.
 */
#include "PrivateMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace test {

namespace {

std::string g_refusal = "not entered";

// errno must be read before anything else changes it, so this is called straight after the failing
// call.
std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return bool(out);
}

std::string enterNamespaces() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return failed("unshare(CLONE_NEWNS)");
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    // setgroups must be denied before an unprivileged process may write gid_map. Each map sends id
    // 0 inside the namespace to the caller's own id, one id wide.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return "the user namespace's ids could not be mapped";
  }
  // Nothing mounted here may reach the system's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("making / private");
  return "";
}

__attribute__((constructor)) void enterAtLoad() { g_refusal = enterNamespaces(); }

}  // namespace

const std::string& privateMountsRefusal() { return g_refusal; }

Tmpfs::Tmpfs(const std::filesystem::path& folder, std::size_t bytes, std::size_t inodes) : m_folder(folder) {
  if (!privateMountsRefusal().empty()) {
    m_error = privateMountsRefusal();
    return;
  }
  std::string options = "size=" + std::to_string(bytes);
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  // On failure m_error is set, so ok() is false, and every other method and the destructor do
  // nothing.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) m_error = failed("mounting a tmpfs");
}

Tmpfs::~Tmpfs() {
  if (!ok()) return;
  // The read-only views first, then the tmpfs under them.
  for (auto over = m_readOnly.rbegin(); over != m_readOnly.rend(); ++over) umount2(over->c_str(), MNT_DETACH);
  umount2(m_folder.c_str(), MNT_DETACH);
}

bool Tmpfs::makeReadOnly(const std::filesystem::path& folder) {
  if (!ok()) return false;
  // A bind mount cannot be made read-only in the same call, so the folder is bound onto itself
  // first and then remounted with MS_RDONLY.
  if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    m_error = failed("laying a read-only view over the folder");
    return false;
  }
  m_readOnly.push_back(folder);
  return true;
}

bool Tmpfs::useUpInodes() {
  if (!ok()) return false;
  for (;;) {
    const std::filesystem::path filler = m_folder / (".filler" + std::to_string(m_fillers));
    const int fd = open(filler.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    // ENOSPC means the inodes ran out, which is the goal; any other open error gives false.
    if (fd < 0) return errno == ENOSPC;
    close(fd);
    ++m_fillers;
  }
}

bool Tmpfs::useUpBytes() {
  if (!ok()) return false;
  const std::filesystem::path filler = m_folder / (".filler" + std::to_string(m_fillers++));
  const int fd = open(filler.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static const char block[1 << 16] = {};
  ssize_t n;
  while ((n = write(fd, block, sizeof block)) > 0) {
  }
  const bool full = n < 0 && errno == ENOSPC;
  close(fd);
  return full;
}

}  // namespace test

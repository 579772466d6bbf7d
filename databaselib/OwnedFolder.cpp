#include "OwnedFolder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

namespace {

constexpr char kHeldFolders[] = "/proc/self/fd/";
// As many as the system follows in one path.
constexpr int kMostLinks = 40;

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_keepingNames;

int keepName(sqlite3_vfs*, const char* name, int room, char* out) {
  if (std::strncmp(name, kHeldFolders, sizeof kHeldFolders - 1) != 0)
    return g_system->xFullPathname(g_system, name, room, out);
  const std::size_t length = std::strlen(name);
  if (length >= static_cast<std::size_t>(room)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

int openEntry(int folder, const char* name) { return openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); }

}  // namespace

OwnedFolder::~OwnedFolder() {
  if (m_fd >= 0) close(m_fd);
}

OwnedFolder::OwnedFolder(OwnedFolder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

int OwnedFolder::open(const std::string& folder, OwnedFolder& out) {
  const std::filesystem::path path(folder);
  OwnedFolder held(::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held.isOpen()) return errno;
  const uid_t self = geteuid();
  std::deque<std::string> parts;
  for (const std::filesystem::path& part : path.relative_path()) parts.push_back(part.string());
  int links = 0;
  struct stat st = {};
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    int next = openEntry(held.m_fd, part.c_str());
    if (next < 0 && errno == ENOENT) {
      if (mkdirat(held.m_fd, part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
      next = openEntry(held.m_fd, part.c_str());
    }
    if (next < 0) return errno;
    OwnedFolder entry(next);
    if (fstat(entry.m_fd, &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
      // A link of the user's or root's leads where they chose it to (a cache folder moved to
      // another disk); another user's could be made to lead anywhere. What it leads to is walked
      // and checked like the rest.
      if ((st.st_uid != self && st.st_uid != 0) || ++links > kMostLinks) return ELOOP;
      char target[PATH_MAX];
      const ssize_t n = readlinkat(entry.m_fd, "", target, sizeof target);
      if (n <= 0 || n == ssize_t(sizeof target)) return n < 0 ? errno : ENAMETOOLONG;
      const std::filesystem::path leadsTo(std::string(target, std::size_t(n)));
      if (leadsTo.is_absolute()) {
        held = OwnedFolder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!held.isOpen()) return errno;
      }
      const std::filesystem::path relative = leadsTo.relative_path();
      for (auto it = relative.end(); it != relative.begin();) parts.push_front((--it)->string());
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Another user could move what is made in their folder, or swap the folder for another.
    if (st.st_uid != self && st.st_uid != 0) return EACCES;
    held = std::move(entry);
  }
  // A folder someone else made there in the meantime is not taken for ours.
  if (fstat(held.m_fd, &st) != 0) return errno;
  if (st.st_uid != self) return EACCES;
  out = std::move(held);
  return 0;
}

std::string OwnedFolder::reach(const std::string& name) const {
  return kHeldFolders + std::to_string(m_fd) + "/" + name;
}

const char* OwnedFolder::vfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_system = sqlite3_vfs_find(nullptr);
    g_keepingNames = *g_system;
    g_keepingNames.zName = "tamlivo-held-folder";
    g_keepingNames.pNext = nullptr;
    g_keepingNames.xFullPathname = keepName;
    sqlite3_vfs_register(&g_keepingNames, 0);
  });
  return g_keepingNames.zName;
}

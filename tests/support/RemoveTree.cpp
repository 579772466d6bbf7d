#include "RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace test {
namespace {

// A writer makes a file or two per change (a journal, the document made again): far fewer than
// this many passes find something new each time.
constexpr int kPasses = 1000;

struct Outcome {
  enum Kind { Done, Again, Failed } kind = Done;
  int error = 0;
  std::filesystem::path where;
};

Outcome again(const std::filesystem::path& where) { return {Outcome::Again, errno, where}; }
Outcome failed(const std::filesystem::path& where) { return {Outcome::Failed, errno, where}; }

// Removes name in the folder open at parent, with everything below it; shown is its path for the
// reason.
Outcome removeEntry(int parent, const char* name, const std::filesystem::path& shown) {
  // Anything but a folder, a link to one included, goes with its name.
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR) return failed(shown);
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    // A file or a link took the folder's place since the unlink.
    if (errno == ENOTDIR || errno == ELOOP) return again(shown);
    return failed(shown);
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const Outcome outcome = failed(shown);
    ::close(fd);
    return outcome;
  }
  Outcome below;
  while (below.kind == Outcome::Done) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) below = failed(shown);
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    below = removeEntry(::dirfd(dir), entry->d_name, shown / entry->d_name);
  }
  ::closedir(dir);
  if (below.kind != Outcome::Done) return below;
  if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
  // Made in it after it was read.
  if (errno == ENOTEMPTY || errno == EEXIST) return again(shown);
  return failed(shown);
}

}  // namespace

std::string removeTree(const std::filesystem::path& path) {
  Outcome outcome;
  for (int pass = 0; pass < kPasses; ++pass) {
    outcome = removeEntry(AT_FDCWD, path.c_str(), path);
    if (outcome.kind != Outcome::Again) break;
    std::this_thread::yield();
  }
  switch (outcome.kind) {
    case Outcome::Done: return {};
    case Outcome::Again:
      return path.string() + " was still there after " + std::to_string(kPasses) + " passes: cannot remove " +
             outcome.where.string() + ": " + std::strerror(outcome.error);
    case Outcome::Failed: break;
  }
  return "cannot remove " + outcome.where.string() + ": " + std::strerror(outcome.error);
}

}  // namespace test

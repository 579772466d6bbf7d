/*
 * Reads brush name files as white-space tokens and writes the favourites file through a mkstemp
 * file beside the target: it takes the old file's permission bits, is written in full, synced,
 * closed and renamed over the target, and any failure unlinks it and logs.
 */
#include "BrushNameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Log.h"
#include "ResourceLocator.h"

namespace tools {

std::vector<std::string> splitBrushNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string token; in >> token;) names.push_back(token);
  return names;
}

std::vector<std::string> readBrushNames(const std::string& path) {
  // An empty path or a file that cannot be opened gives an empty list.
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return splitBrushNames(text.str());
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a zero-byte or failed write stops.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

bool writeBrushNames(const std::string& path, const std::vector<std::string>& names) {
  if (path.empty()) return false;
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  // The new text goes to a file of its own beside the old one and replaces it by rename, so a
  // reader sees either file whole.
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the six Xs in place, so temporary then holds the file's real name.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    scene::log("favourites \"%s\" not written: no temporary file", path.c_str());
    return false;
  }
  struct stat old {};
  // The new file keeps the old one's permission bits; for a new path it keeps mkstemp's own mode.
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 0777);
  // Synced before the rename, so the file that replaces the old one has its data written out.
  const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    scene::log("favourites \"%s\" not written", path.c_str());
    return false;
  }
  return true;
}

bool isUsableBrushName(const std::string& name) { return bundle::isBareResourceName(name); }

}  // namespace tools

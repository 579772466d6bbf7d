/*
 * Reads and writes the favourite-brush list with POSIX calls. Reading splits on any white space.
 * Writing fills a mkstemp file beside the target, syncs it and renames it over the old one,
 * removing the temporary on any failure.
 */
#include "FavouriteBrushFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace tools {

std::vector<std::string> readFavouriteBrushFile(const std::string& path) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  std::ifstream in(path);
  for (std::string token; in >> token;) names.push_back(std::move(token));
  return names;
}

bool writeFavouriteBrushFile(const std::string& path, const std::vector<std::string>& names) {
  if (path.empty()) return false;
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  // write may store fewer bytes than asked, so the loop resumes at the offset; a negative return
  // ends it.
  for (std::size_t written = 0; ok && written < text.size();) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      ok = false;
    } else {
      written += std::size_t(n);
    }
  }
  // The user's own file keeps the mode a plain new file gets, not mkstemp's 0600.
  ok = ok && ::fchmod(fd, 0644) == 0;
  ok = ok && ::fsync(fd) == 0;
  // close runs even after an earlier failure, so the descriptor is closed on every path past
  // mkstemp.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace tools

#include "GlShaderCacheIndex.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// Mesa's reading of a yes/no variable: anything it does not know keeps the default.
bool switchedOn(const char* name, bool byDefault) {
  const char* value = std::getenv(name);
  if (!value) return byDefault;
  for (const char* yes : {"1", "true", "y", "yes"})
    if (strcasecmp(value, yes) == 0) return true;
  for (const char* no : {"0", "false", "n", "no"})
    if (strcasecmp(value, no) == 0) return false;
  return byDefault;
}

bool cacheTurnedOff() {
  // Mesa keeps no cache for a process whose effective user is not its real one.
  if (geteuid() != getuid()) return true;
  if (std::getenv("MESA_SHADER_CACHE_DISABLE")) return switchedOn("MESA_SHADER_CACHE_DISABLE", false);
  return switchedOn("MESA_GLSL_CACHE_DISABLE", false);
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

bool madeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

enum class Index { Reserved, NoRoom, NoCache };

Index reserve(const std::string& folder) {
  // The folders as Mesa makes them: the cache's parent one level deep, then the cache's own. Where
  // they cannot be made, Mesa turns its cache off itself.
  const std::string parent = folder.substr(0, folder.rfind('/'));
  if (!madeFolder(parent) || !madeFolder(folder)) return Index::NoCache;
  const std::string index = folder + "/index";
  const bool existed = access(index.c_str(), F_OK) == 0;
  const int fd = open(index.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Index::NoCache;
  // Zeros are an empty index to Mesa; an existing one keeps its entries, and its holes get space.
  const bool whole = posix_fallocate(fd, 0, GlShaderCacheIndex::kIndexBytes) == 0;
  close(fd);
  if (whole) return Index::Reserved;
  // A new index that could not get its space does not keep the part it got.
  if (!existed) unlink(index.c_str());
  return Index::NoRoom;
}

}  // namespace

std::string GlShaderCacheIndex::folder() {
  std::string base;
  if (const char* dir = std::getenv("MESA_SHADER_CACHE_DIR")) {
    base = dir;
  } else if (const char* old = std::getenv("MESA_GLSL_CACHE_DIR")) {
    base = old;
  } else if (const char* xdg = std::getenv("XDG_CACHE_HOME")) {
    base = xdg;
  } else {
    const std::string home = homeFolder();
    if (!home.empty()) base = home + "/.cache";
  }
  if (base.empty()) return "";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/mesa_shader_cache";
}

void GlShaderCacheIndex::reserveOrTurnOff() {
  // The single-file cache keeps no mapped index.
  if (cacheTurnedOff() || switchedOn("MESA_DISK_CACHE_SINGLE_FILE", false)) return;
  const std::string cache = folder();
  if (cache.empty() || reserve(cache) != Index::NoRoom) return;
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  std::fprintf(stderr, "tamlivo: no room for the GL shader cache's index in \"%s\"; the cache is off for this run\n",
               cache.c_str());
}

#include "PathHelpers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "ImageDecoder.h"
#include "ResourceLocator.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryPrefix = "tamlivo-";

std::string standardFolder(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) return {};
  // On Linux ~/Documents may not exist yet; every caller writes into it.
  QDir().mkpath(path);
  return QFile::encodeName(path).toStdString();
}

// The runtime folder is private only when it is this user's own with mode 0700.
bool isPrivateRuntimeDir(const char* dir) {
  struct stat st = {};
  if (!dir || !*dir || ::lstat(dir, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

std::mutex g_temporaryMutex;
std::string g_temporaryDir;
// The open folder, locked (flock) while the program runs: a later start, whichever single-instance
// lock it holds, removes only working folders whose lock it can take. The kernel drops the lock
// of a killed program.
int g_temporaryLock = -1;
bool g_temporaryFailureReported = false;
std::function<void(const std::string&)> g_sweepPause;

// Our folder kind: a real folder (not a link) of this user that no one else may enter.
bool isOwnPrivateFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int openFolder(const std::string& path) {
  // Close-on-exec: a browser the program starts must not keep the lock after the program ends.
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Locks the folder just made for the program's life; -1 when a sweeper that locked it first has
// removed it meanwhile. Where the file system has no locks the folder is used unlocked: a
// sweeper there cannot lock it either, and leaves it.
int holdNewFolder(const std::string& path) {
  const int fd = openFolder(path);
  if (fd < 0) return -1;
  int locked;
  do locked = ::flock(fd, LOCK_EX);
  while (locked != 0 && errno == EINTR);
  struct stat held = {}, named = {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || !isSameFile(held, named)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes a working folder that looks like ours when no program holds it: locked while it goes,
// so that a program making it just now finds it gone and makes another.
void removeUnheldFolder(const fs::path& path, const struct stat& seen) {
  const int fd = openFolder(path.string());
  if (fd < 0) return;
  struct stat st = {};
  if (::fstat(fd, &st) == 0 && isSameFile(st, seen) && isOwnPrivateFolder(st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  ::close(fd);
}

std::string readFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

QUrl bundleAddress(const char* file) {
  const fs::path path = bundle::findResource(file);
  if (path.empty()) return {};
  return QUrl(QString::fromStdString(readFirstLine(path)).trimmed(), QUrl::StrictMode);
}

bool isWebAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

}  // namespace

std::string getDocumentsDirectory() { return standardFolder(QStandardPaths::DocumentsLocation); }

std::string getCachesDirectory() { return standardFolder(QStandardPaths::CacheLocation); }

std::string getTemporaryDirectory() {
  std::lock_guard lock(g_temporaryMutex);
  if (!g_temporaryDir.empty()) {
    // A cache cleaner may have taken it, with Caches: another is made, as at the first call.
    struct stat held = {}, named = {};
    if (::fstat(g_temporaryLock, &held) == 0 && ::lstat(g_temporaryDir.c_str(), &named) == 0 && isSameFile(held, named))
      return g_temporaryDir;
    ::close(g_temporaryLock);
    g_temporaryLock = -1;
    g_temporaryDir.clear();
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string parent = isPrivateRuntimeDir(runtime) ? std::string(runtime) : getCachesDirectory();
  // A start sweeping at this moment may take a new folder before it is locked: then another.
  for (int attempt = 0; attempt < 3 && !parent.empty() && g_temporaryDir.empty(); ++attempt) {
    std::string pattern = parent + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) break;
    g_temporaryLock = holdNewFolder(pattern);
    if (g_temporaryLock >= 0) {
      g_temporaryDir = pattern;
    } else {
      ::rmdir(pattern.c_str());  // when it is still there, empty
    }
  }
  if (g_temporaryDir.empty() && !g_temporaryFailureReported) {
    g_temporaryFailureReported = true;
    std::fprintf(stderr, "tamlivo: no private temporary folder could be made in \"%s\"\n", parent.c_str());
  }
  return g_temporaryDir;
}

void removeTemporaryDirectory() {
  std::lock_guard lock(g_temporaryMutex);
  if (g_temporaryDir.empty()) return;
  std::error_code ec;
  fs::remove_all(g_temporaryDir, ec);
  g_temporaryDir.clear();
  ::close(g_temporaryLock);
  g_temporaryLock = -1;
}

void removeLeftoverTemporaryDirectories() {
  std::string own;
  {
    std::lock_guard lock(g_temporaryMutex);
    own = g_temporaryDir;
  }
  // Wherever getTemporaryDirectory() may have made one: an earlier session may have had no
  // private runtime folder.
  std::vector<std::string> parents = {getCachesDirectory()};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (isPrivateRuntimeDir(runtime)) parents.emplace_back(runtime);
  std::error_code ec;
  std::vector<std::pair<fs::path, struct stat>> leftovers;
  for (const std::string& parent : parents) {
    if (parent.empty()) continue;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
      // Exactly what mkdtemp makes: the prefix and six characters.
      const std::string name = entry.path().filename().string();
      struct stat st = {};
      if (name.size() == kTemporaryPrefix.size() + 6 && name.starts_with(kTemporaryPrefix) &&
          ::lstat(entry.path().c_str(), &st) == 0 && isOwnPrivateFolder(st) && entry.path() != own) {
        leftovers.emplace_back(entry.path(), st);
      }
    }
  }
  for (const auto& [path, seen] : leftovers) {
    if (g_sweepPause) g_sweepPause(path.string());
    removeUnheldFolder(path, seen);
  }
}

void setSweepPauseForTesting(std::function<void(const std::string& folder)> pause) { g_sweepPause = std::move(pause); }

double getTimeIntervalSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return double(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) / 1e6;
}

std::string getBundleResourcePath(const char* name, const char* type) {
  const std::string file = std::string(name ? name : "") + "." + (type ? type : "");
  return bundle::findResource(file).string();
}

std::string getFavouriteBrushConfigPath() {
  const std::string path = getDocumentsDirectory() + "/favouritebrushconfig.txt";
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    const std::string source = getBundleResourcePath("favouritebrushconfig", "txt");
    if (!source.empty()) fs::copy_file(source, path, ec);
  }
  return path;
}

QUrl getTutorialUrl() {
  const QUrl configured = bundleAddress("tutorialurl.txt");
  if (isWebAddress(configured) || (configured.isValid() && configured.isLocalFile())) return configured;
  const fs::path page = bundle::findResource("tutorial.html");
  return page.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(page.string()));
}

QUrl getRatingUrl() {
  const QUrl configured = bundleAddress("ratingurl.txt");
  return isWebAddress(configured) ? configured : QUrl();
}

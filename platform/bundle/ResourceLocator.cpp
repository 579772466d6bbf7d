/*
 * Resolves the folder the program's resources live in and finds files in it by bare name.
 * resourceRoot tries, in order, the override set by setResourceRoot, the TAMLIVO_RESOURCES
 * variable, then two folders relative to the running executable. findResource checks the name
 * first, then looks in the root and in its sorted subfolders.
 */
#include "ResourceLocator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace bundle {
namespace fs = std::filesystem;

namespace {

// Guards only g_override; resourceRoot drops it before touching the filesystem, so a slow disk
// never holds it.
std::mutex g_mutex;
fs::path g_override;

fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // On any failure to read the link the result is an empty path.
  return ec ? fs::path() : exe.parent_path();
}

bool isDir(const fs::path& p) {
  std::error_code ec;
  // The error_code overloads turn a missing path or a denied permission into false instead of an
  // exception.
  return !p.empty() && fs::is_directory(p, ec);
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

fs::path resourceRoot() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
  }
  if (const char* env = std::getenv("TAMLIVO_RESOURCES"); env && *env) {
    // A variable set to something that is not a folder gives an empty root; the
    // executable-relative search is not tried then.
    return isDir(env) ? fs::path(env) : fs::path();
  }
  const fs::path dir = executableDir();
  if (isDir(dir / "resources")) return dir / "resources";
  // Drops the "..": /opt/app/bin/../share/tamlivo becomes /opt/app/share/tamlivo.
  if (isDir(dir / ".." / "share" / "tamlivo")) return (dir / ".." / "share" / "tamlivo").lexically_normal();
  return {};
}

void setResourceRoot(const fs::path& root) {
  std::lock_guard lock(g_mutex);
  g_override = root;
}

bool isBareResourceName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 keeps the NUL in the set; the two-argument constructor is needed because a plain
  // literal would end at it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path findResource(std::string_view name) {
  if (!isBareResourceName(name)) {
    // The name need not end in NUL, so it is printed with an explicit length, capped at 200
    // characters.
    std::fprintf(stderr, "resources: refused resource name \"%.*s\"\n",
                 static_cast<int>(std::min<std::size_t>(name.size(), 200)), name.data());
    return {};
  }
  const fs::path root = resourceRoot();
  if (root.empty()) return {};
  const std::string file(name);
  if (isFile(root / file)) return root / file;

  // Subfolders in name order, so that the answer never depends on directory order.
  std::vector<fs::path> subdirs;
  std::error_code ec;
  // On an error the iterator starts at its end, so no subfolder is searched.
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.is_directory(ec)) subdirs.push_back(entry.path());
  }
  // First match wins: a name present in both "a" and "b" resolves to the one in "a".
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& dir : subdirs) {
    if (isFile(dir / file)) return dir / file;
  }
  return {};
}

}  // namespace bundle

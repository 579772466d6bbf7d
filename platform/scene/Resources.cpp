/*
 * Forwards each lookup to bundle::findResource and treats an empty path as absent; readText loads
 * the whole file in binary mode.
 */
#include "Resources.h"

#include <fstream>
#include <iterator>

#include "ResourceLocator.h"

namespace scene {

std::string Resources::fullPath(std::string_view name) { return bundle::findResource(name).string(); }

bool Resources::exists(std::string_view name) { return !bundle::findResource(name).empty(); }

std::optional<std::string> Resources::readText(std::string_view name) {
  const std::filesystem::path path = bundle::findResource(name);
  if (path.empty()) return std::nullopt;
  // Binary mode keeps the bytes, including line endings, exactly as stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checks only bad(): reaching the end of the file is the normal end of the read.
  if (in.bad()) return std::nullopt;
  return text;
}

void Resources::setRoot(const std::filesystem::path& root) { bundle::setResourceRoot(root); }

}  // namespace scene

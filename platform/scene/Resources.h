#pragma once
// Bundle files by bare name: the resources root, then its immediate subfolders, one flat name
// space. Names with a folder part, "." or ".." are refused (empty result, one stderr line).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace scene {

class Resources {
 public:
  // Empty when absent or refused.
  static std::string fullPath(std::string_view name);
  static bool exists(std::string_view name);
  // The whole file, or nothing when it is absent, refused or unreadable.
  static std::optional<std::string> readText(std::string_view name);
  // Tests point the lookup at their own folder; an empty path returns to the default root.
  static void setRoot(const std::filesystem::path& root);
};

}  // namespace scene

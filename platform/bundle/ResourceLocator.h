#pragma once
// The application bundle on Linux: the resources/ folder shipped beside the program.

#include <filesystem>
#include <string_view>

namespace bundle {

// The resources folder: $TAMLIVO_RESOURCES when set, else "resources" beside the executable
// (build tree), else "../share/tamlivo" relative to it (install tree). Empty when none exists.
std::filesystem::path resourceRoot();

// Overrides the root for this process (tests); an empty path returns to the search above.
void setResourceRoot(const std::filesystem::path& root);

// A bare name has no folder part: not empty, no '/', '\\' or NUL, not "." or "..".
bool isBareResourceName(std::string_view name);

// Finds a bare file name in the root, then in the root's immediate subfolders, which share one
// flat name space. Names that are not bare are refused with one line on stderr. Empty when absent.
std::filesystem::path findResource(std::string_view name);

}  // namespace bundle

#pragma once
// Removes a folder as a cache cleaner does, while a program may still be writing into it: an entry
// that goes meanwhile is already done, and the removal is repeated while entries appear, until the
// folder is gone or a bounded number of passes has not sufficed. A link is removed, never followed.

#include <filesystem>
#include <string>

namespace test {

// Empty once nothing is left at path (nothing there counts); otherwise why not, with the entry and
// the system's reason, for the test to fail with.
std::string removeTree(const std::filesystem::path& path);

}  // namespace test

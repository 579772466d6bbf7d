#pragma once
// Small zip packages for tests, written with libzip.

#include <string>
#include <vector>

namespace brushtest {

struct PackageEntry {
  std::string name;
  std::string text;
  bool encrypted = false;  // with traditional PKWARE encryption
  bool deflated = true;    // else stored as it is
};

// False when the package could not be written.
bool write_package(const std::string& path, const std::vector<PackageEntry>& entries,
                   const std::string& password);

// The whole file, and writing it back.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);

// The key of the built package (resources/brush.key), never printed.
std::string built_package_key();
std::string built_package_path();
std::string brush_source_path(const std::string& name);

}  // namespace brushtest

#pragma once
// A brush package of one plain entry, for tests and benchmarks of code that makes its brushes
// from package entries.

#include <string>

namespace test {

// The path, or empty when the package could not be written.
std::string WriteBrushPackage(const std::string& path, const std::string& entry,
                              const std::string& settings);

}  // namespace test

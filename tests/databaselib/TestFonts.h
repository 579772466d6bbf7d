#pragma once
// The test font: DejaVu Sans as fontconfig finds it. Expected metrics come from the font itself.

#include <gtest/gtest.h>

#include <string>

#include "DefaultFont.h"

inline std::string DejaVuSansFile() {
  std::string family;
  const std::string file = MatchFontFile("DejaVu Sans", &family);
  EXPECT_EQ(family, "DejaVu Sans") << "fonts-dejavu-core is not installed";
  return file;
}

// Points the library's default font at DejaVu Sans for the test's lifetime.
class ScopedDejaVuDefault {
 public:
  ScopedDejaVuDefault() { SetDefaultFontFile(DejaVuSansFile()); }
  ~ScopedDejaVuDefault() { SetDefaultFontFile(""); }
};

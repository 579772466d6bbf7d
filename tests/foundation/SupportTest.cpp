#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "DecimalCommaLocale.h"
#include "TempDir.h"

TEST(DecimalCommaLocale, SwitchesPrintfToACommaAndBack) {
  char text[32];
  {
    test::ScopedDecimalCommaLocale locale;
    ASSERT_TRUE(locale.ok());
    std::snprintf(text, sizeof text, "%.2f", 2.5);
    EXPECT_STREQ(text, "2,50");
    EXPECT_DOUBLE_EQ(std::strtod("2,5", nullptr), 2.5);
  }
  std::snprintf(text, sizeof text, "%.2f", 2.5);
  EXPECT_STREQ(text, "2.50");
}

TEST(TempDir, IsPrivateAndRemovedWithItsContents) {
  std::filesystem::path kept;
  {
    test::TempDir dir;
    kept = dir.path();
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::create_directories(dir / "a" / "b");
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

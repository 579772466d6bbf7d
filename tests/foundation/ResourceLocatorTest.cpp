/*
 * Tests how resources are found by bare file name. SetUp makes a temporary root with files at
 * depths 0, 1 and 2 and sets it as the resource root; TearDown clears it. findResource must find
 * the first two files and refuse the third, missing names and any name that is not bare. Two more
 * tests check that the build tree's real root exists and holds no file name twice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ResourceLocator.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first; one byte is then written so that the file exists.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

class ResourceLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    touch(dir / "a.txt");
    touch(dir / "shaders" / "b.vsh");
    touch(dir / "brushes" / "deep" / "c.bru");
    bundle::setResourceRoot(dir.path());
  }
  // Clears the root that SetUp set.
  void TearDown() override { bundle::setResourceRoot({}); }
  test::TempDir dir;
};

}  // namespace

TEST_F(ResourceLocatorTest, FindsBareNamesInRootAndDirectSubfolders) {
  EXPECT_EQ(bundle::findResource("a.txt"), dir / "a.txt");
  EXPECT_EQ(bundle::findResource("b.vsh"), dir / "shaders" / "b.vsh");
  // Only one level down.
  EXPECT_TRUE(bundle::findResource("c.bru").empty());
  EXPECT_TRUE(bundle::findResource("missing.png").empty());
}

TEST_F(ResourceLocatorTest, RefusesNamesThatAreNotBare) {
  for (const char* name : {"", ".", "..", "../a.txt", "/etc/passwd", "shaders/b.vsh", "a\\b"}) {
    EXPECT_TRUE(bundle::findResource(name).empty()) << name;
  }
  // The length 7 keeps the NUL and the "x" in the string. Such a name finds nothing, even though
  // its part before the NUL names an existing file.
  EXPECT_TRUE(bundle::findResource(std::string("a.txt\0x", 7)).empty());
}

TEST(ResourceRoot, BuildTreeHoldsResourcesBesideThePrograms) {
  const fs::path root = bundle::resourceRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_TRUE(fs::is_directory(root));
}

TEST(ResourceRoot, EveryFileNameOccursOnce) {
  // The lookup treats resources/ as one flat name space.
  const fs::path root = bundle::resourceRoot();
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // insert reports false for a name already seen, which flags the second path with that name.
    EXPECT_TRUE(names.insert(entry.path().filename().string()).second) << entry.path();
  }
}

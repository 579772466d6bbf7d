/*
 * Checks how Resources resolves names below a root folder. A bare file name is found in any
 * subfolder. A missing file, a name with a folder part, a parent step, an absolute path and the
 * empty name all resolve to nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Resources.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(SceneResources, FindsBareNamesOnlyInTheFlatNameSpace) {
  test::TempDir dir;
  std::ofstream(dir / "a.txt") << "alpha";
  fs::create_directories(dir / "shaders");
  std::ofstream(dir / "shaders" / "b.vsh") << "beta";
  scene::Resources::setRoot(dir.path());

  EXPECT_TRUE(scene::Resources::fullPath("b.vsh").ends_with("/shaders/b.vsh"));
  EXPECT_TRUE(scene::Resources::exists("a.txt"));
  EXPECT_EQ(scene::Resources::readText("b.vsh").value_or(""), "beta");
  // Captures stderr to keep the failed lookups out of the output. Its content is not checked.
  testing::internal::CaptureStderr();
  for (const char* name : {"missing.png", "../a.txt", "/etc/passwd", "shaders/b.vsh", ""}) {
    EXPECT_EQ(scene::Resources::fullPath(name), "") << name;
    EXPECT_FALSE(scene::Resources::exists(name)) << name;
    EXPECT_FALSE(scene::Resources::readText(name)) << name;
  }
  testing::internal::GetCapturedStderr();
  scene::Resources::setRoot({});
}

TEST(SceneResources, RepositoryResourcesNameEachFileOnce) {
  // Bare names are looked up by file name alone, so each file under the repository's resources
  // folder needs a name used in no other subfolder.
  const fs::path root = fs::path(TAMLIVO_SOURCE_DIR) / "resources";
  if (!fs::exists(root)) GTEST_SKIP() << "no resources/ folder yet";
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_TRUE(names.insert(entry.path().filename().string()).second) << entry.path();
  }
}

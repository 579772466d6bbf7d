#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "DecimalCommaLocale.h"
#include "HeldToFileModes.h"
#include "RemoveTree.h"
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

// Files, folders and links go; what a link leads to stays, whether the link is inside or is the path.
TEST(RemoveTree, RemovesEverythingThereButFollowsNoLink) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::create_directory(dir / "outside");
  std::ofstream(dir / "outside" / "kept") << "x";
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "a" / "b");
  std::ofstream(tree / "a" / "b" / "file") << "x";
  fs::create_directory_symlink(dir / "outside", tree / "a" / "link");
  fs::create_directory_symlink(dir / "outside", dir / "link");

  for (const fs::path& path : {tree, dir / "link", dir / "none"}) {
    EXPECT_EQ(test::removeTree(path), "") << path;
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  }
  EXPECT_TRUE(fs::exists(dir / "outside" / "kept"));
}

// A writer keeps making and deleting a file, and a folder with a file in it, as the folder is
// removed, so that entries vanish after they are listed and appear after the folder was read.
TEST(RemoveTree, RemovesAFolderAWriterKeepsChanging) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const fs::path folder = dir / "folder";
  const std::string file = (folder / "journal").string();
  const std::string sub = (folder / "sub").string();
  const std::string subFile = sub + "/file";
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(fs::create_directory(folder));
    std::atomic<bool> stop = false;
    std::atomic<int> changes = 0;
    std::thread writer([&] {
      while (!stop) {
        // Never the folder itself: it is made once, before the removal.
        for (const std::string& made : {file, subFile}) {
          if (made == subFile) ::mkdir(sub.c_str(), 0700);
          const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
          if (fd >= 0) ::close(fd);
          ::unlink(made.c_str());
        }
        ::rmdir(sub.c_str());
        ++changes;
      }
    });
    while (changes < 2) std::this_thread::yield();
    const std::string why = test::removeTree(folder);
    stop = true;
    writer.join();
    ASSERT_EQ(why, "") << "round " << round;
    ASSERT_FALSE(fs::exists(folder)) << "round " << round;
  }
}

// A folder whose parent may not be written stays, and says why.
TEST(RemoveTree, AFolderThatCannotBeRemovedSaysWhy) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const fs::path folder = dir / "parent" / "folder";
  fs::create_directories(folder);
  std::ofstream(folder / "file") << "x";
  fs::permissions(dir / "parent", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  std::string why;
  {
    const test::HeldToFileModes asAnyUser;
    why = test::removeTree(folder);
  }
  fs::permissions(dir / "parent", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(why, "cannot remove " + folder.string() + ": " + std::strerror(EACCES));
  EXPECT_TRUE(fs::exists(folder));
}

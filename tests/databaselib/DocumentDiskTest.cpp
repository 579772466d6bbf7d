// The document file on a disk that turns read-only, runs out of inodes or fills: real tmpfs
// mounts of the test's own. A refusal names the
// system's real reason, not the "No such file or directory" of SQLite's read-only second try.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "PrivateMounts.h"
#include "TempDir.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDiskBytes = 16 << 20;
constexpr std::size_t kDiskInodes = 64;

myeventinfo event(int index) {
  myeventinfo e;
  e.EventIndex = index;
  e.EventClass = 5;
  return e;
}

// A tmpfs of its own with the document's folder on it.
class DocumentOnADisk : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
    ASSERT_TRUE(disk.ok()) << disk.error();
    fs::create_directory(folder);
  }

  test::TempDir dir;
  test::Tmpfs disk{dir.path(), kDiskBytes, kDiskInodes};
  fs::path folder = dir / "Caches";
  fs::path path = folder / "doc.skdb";
};

TEST(DocumentOnAFailingDisk, AStoreThatFailsNamesTheDisksReason) {
  if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
  const struct {
    const char* name;
    std::function<bool(test::Tmpfs&, const fs::path& folder)> turn;
    const char* reason;
  } cases[] = {
      {"read-only", [](test::Tmpfs& d, const fs::path& f) { return d.makeReadOnly(f); }, "Read-only file system"},
      {"out of inodes", [](test::Tmpfs& d, const fs::path&) { return d.useUpInodes(); },
       "No space left on device" DOC_NO_FREE_INODES},
      {"full", [](test::Tmpfs& d, const fs::path&) { return d.useUpBytes(); }, "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir caseDir;
    test::Tmpfs caseDisk(caseDir.path(), kDiskBytes, kDiskInodes);
    ASSERT_TRUE(caseDisk.ok()) << caseDisk.error();
    const fs::path caseFolder = caseDir / "Caches";
    fs::create_directory(caseFolder);
    CDatabase db((caseFolder / "doc.skdb").string());
    ASSERT_TRUE(db.IsOpen());
    db.AddEvent(event(1));
    ASSERT_EQ(db.WaitQueuesEmpty(), 1);

    ASSERT_TRUE(c.turn(caseDisk, caseFolder)) << caseDisk.error();
    const CellBytes cell = docfix::cellPattern(3);
    for (int x = 0; x < 64; ++x) db.AddCellToQueue(cell.data(), x, 0, 2, 1);
    db.AddEvent(event(2));
    EXPECT_EQ(db.WaitQueuesEmpty(), 0);
    EXPECT_EQ(db.GetStoreFailure(), c.reason);
    // An operation is refused with the same reason.
    EXPECT_EQ(db.BeginOperation(), -1);
    EXPECT_EQ(db.GetStoreFailure(), c.reason);
  }
}

// A first start: the working document cannot be made.
TEST_F(DocumentOnADisk, ADocumentThatCannotBeCreatedNamesTheDisksReason) {
  char why[DOC_STRING_MAX] = "";
  // An earlier run's document, which the start could not remove: SQLite would open it to read.
  const fs::path earlier = folder / "earlier.skdb";
  ASSERT_EQ(Doc_CreateFile(earlier.c_str(), why), 0) << why;
  // A folder that was never made is no disk trouble.
  EXPECT_EQ(Doc_CreateFile((dir / "none" / "doc.skdb").c_str(), why), -1);
  EXPECT_STREQ(why, "No such file or directory");

  ASSERT_TRUE(disk.useUpInodes());
  EXPECT_EQ(Doc_CreateFile(path.c_str(), why), -1);
  EXPECT_STREQ(why, "No space left on device" DOC_NO_FREE_INODES);

  ASSERT_TRUE(disk.makeReadOnly(dir.path()));
  for (const fs::path& file : {path, earlier, dir / "not made" / "doc.skdb"}) {
    EXPECT_EQ(Doc_CreateFile(file.c_str(), why), -1) << file;
    EXPECT_STREQ(why, "Read-only file system") << file << ": its folder could not be made for the same reason";
  }
}

}  // namespace

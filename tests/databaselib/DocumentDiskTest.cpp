// The document file on a disk that turns read-only, runs out of inodes or fills: real tmpfs
// mounts of the test's own. A refusal names the
// system's real reason, not the "No such file or directory" of SQLite's read-only second try.
// A document whose folder is removed is made again there, with everything stored before.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "PrivateMounts.h"
#include "RemoveTree.h"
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
struct SmallDisk {
  SmallDisk() { fs::create_directory(folder); }

  test::TempDir dir;
  test::Tmpfs disk{dir.path(), kDiskBytes, kDiskInodes};
  fs::path folder = dir / "Caches";
  fs::path path = folder / "doc.skdb";
};

class DocumentOnADisk : public testing::Test, protected SmallDisk {
 protected:
  void SetUp() override {
    if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
    ASSERT_TRUE(disk.ok()) << disk.error();
  }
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
    SmallDisk small;
    ASSERT_TRUE(small.disk.ok()) << small.disk.error();
    CDatabase db(small.path.string());
    ASSERT_TRUE(db.IsOpen());
    db.AddEvent(event(1));
    ASSERT_EQ(db.WaitQueuesEmpty(), 1);

    ASSERT_TRUE(c.turn(small.disk, small.folder)) << small.disk.error();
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

// Stroke s: a cell at (s, 0) with bytes cellPattern(s), and event s.
void storeStroke(CDatabase& db, int stroke) {
  const CellBytes cell = docfix::cellPattern(stroke);
  db.AddCellToQueue(cell.data(), stroke, 0, stroke, 1);
  db.AddEvent(event(stroke));
}

bool holdsStroke(docfix::RawDb& file, int stroke) {
  const CellBytes cell = docfix::cellPattern(stroke);
  return file.cellBytes(stroke, stroke, 0) == std::vector<std::uint8_t>(cell.begin(), cell.end()) &&
         file.one("SELECT COUNT(*) FROM EventDataInfo WHERE EventIndex = " + std::to_string(stroke)) == "1";
}

TEST(DocumentWhoseFolderIsRemoved, IsMadeAgainWithEverythingStoredBeforeAndAfter) {
  test::TempDir dir;
  const fs::path folder = dir / "Caches";
  const fs::path path = folder / "doc.skdb";
  fs::create_directory(folder);
  CDatabase db(path.string());
  ASSERT_TRUE(db.IsOpen());
  storeStroke(db, 1);
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);

  ASSERT_EQ(test::removeTree(folder), "");
  // The operation that finds the folder gone goes on in the document made again.
  ASSERT_EQ(db.BeginOperation(), 0);
  storeStroke(db, 2);
  EXPECT_EQ(db.EndOperation(), 0) << db.GetStoreFailure();
  EXPECT_EQ(db.GetStoreFailure(), "");
  struct stat st = {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  ASSERT_EQ(db.BeginOperation(), 0);
  storeStroke(db, 3);
  EXPECT_EQ(db.EndOperation(), 0) << db.GetStoreFailure();

  // And so do items stored outside an operation.
  ASSERT_EQ(test::removeTree(folder), "");
  storeStroke(db, 4);
  EXPECT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
  EXPECT_EQ(db.GetStoreFailure(), "");
  EXPECT_EQ(db.GetMaxStrokeID(), 4);
  storeStroke(db, 5);
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);

  docfix::RawDb file(path);
  for (int stroke : {1, 2, 3, 4, 5}) EXPECT_TRUE(holdsStroke(file, stroke)) << stroke;
  EXPECT_EQ(docfix::integrityCheck(path), "ok");
  // Nothing of the making is left beside the document.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Where the document cannot be made again, the refusal says why.
TEST(DocumentWhoseFolderIsRemoved, ThatCannotBeMadeAgainNamesTheDisksReason) {
  if (!test::privateMountsRefusal().empty()) GTEST_SKIP() << "no tmpfs: " << test::privateMountsRefusal();
  const struct {
    const char* name;
    std::function<bool(test::Tmpfs&, const fs::path& disk)> turn;
    const char* reason;
  } cases[] = {
      {"full", [](test::Tmpfs& d, const fs::path&) { return d.useUpBytes(); }, "No space left on device"},
      {"read-only", [](test::Tmpfs& d, const fs::path& top) { return d.makeReadOnly(top); }, "Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk small;
    ASSERT_TRUE(small.disk.ok()) << small.disk.error();
    CDatabase db(small.path.string());
    ASSERT_TRUE(db.IsOpen());
    storeStroke(db, 1);
    ASSERT_EQ(db.WaitQueuesEmpty(), 1);

    ASSERT_EQ(test::removeTree(small.folder), "");
    ASSERT_TRUE(c.turn(small.disk, small.dir.path())) << small.disk.error();
    for (int stroke : {2, 3}) {
      ASSERT_EQ(db.BeginOperation(), 0);
      storeStroke(db, stroke);
      EXPECT_EQ(db.EndOperation(), -1);
      EXPECT_EQ(db.GetStoreFailure(), c.reason);
    }
    EXPECT_FALSE(fs::exists(small.path));
    // What is still open is read as before.
    EXPECT_EQ(db.GetMaxStrokeID(), 1);
  }
}

}  // namespace

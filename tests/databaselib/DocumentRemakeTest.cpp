// A document whose folder is removed while it is open (a cache cleaner) is made again at its path
// at the next store: what is queued then is stored in it, also when the store is a close or a save
// right after the removal, or a direct write.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

myeventinfo event(int index) {
  myeventinfo e;
  e.EventIndex = index;
  e.EventClass = 5;
  e.StrokeID = index;
  return e;
}

// Stroke s: a cell at (s, 0) with bytes cellPattern(s), and event s.
void storeStroke(CDatabase& db, int stroke) {
  const CellBytes cell = docfix::cellPattern(stroke);
  db.AddCellToQueue(cell.data(), stroke, 0, stroke, 1);
  db.AddEvent(event(stroke));
}

// The strokes of storeStroke the file holds, whole, as "1 2 3".
std::string strokesIn(const fs::path& file) {
  if (!fs::exists(file)) return "no file";
  docfix::RawDb raw(file);
  std::string held;
  for (const std::string& row : raw.rows("SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex")) {
    const int stroke = std::stoi(row);
    const CellBytes cell = docfix::cellPattern(stroke);
    if (raw.cellBytes(stroke, stroke, 0) != std::vector<std::uint8_t>(cell.begin(), cell.end())) continue;
    held += (held.empty() ? "" : " ") + row;
  }
  return held;
}

class HookScope {
 public:
  explicit HookScope(CDatabase::TestHook hook) { CDatabase::SetTestHook(std::move(hook)); }
  ~HookScope() { CDatabase::SetTestHook({}); }
};

// The cleaner's removal and a close at once, many times: each close stores all that was queued.
TEST(DocumentWhoseFolderIsRemoved, AClosedRightAfterTheRemovalHoldsEverythingQueued) {
  constexpr int kRuns = 50;
  constexpr int kEvents = 20;
  int incomplete = 0;
  std::string first;
  for (int run = 0; run < kRuns; ++run) {
    test::TempDir dir;
    const fs::path folder = dir / "Caches";
    const fs::path path = folder / "doc.skdb";
    fs::create_directory(folder);
    {
      CDatabase db(path.string());
      ASSERT_TRUE(db.IsOpen());
      db.AddEvent(event(1));
      ASSERT_EQ(db.WaitQueuesEmpty(), 1);
      fs::remove_all(folder);
      for (int index = 2; index <= kEvents + 1; ++index) db.AddEvent(event(index));
    }
    const std::string count =
        fs::exists(path) ? docfix::RawDb(path).one("SELECT COUNT(*) FROM EventDataInfo") : "no file";
    if (count != std::to_string(kEvents + 1) && incomplete++ == 0) first = "run " + std::to_string(run) + ": " + count;
  }
  EXPECT_EQ(incomplete, 0) << "closes that left events out; the first: " << first;
}

// A save waits for what is queued: right after the removal it finds it stored in the document made
// again, rather than refused for the making alone; and so after the next removal.
TEST(DocumentWhoseFolderIsRemoved, AWaitRightAfterTheRemovalFindsEverythingStored) {
  test::TempDir dir;
  const fs::path path = dir / "Caches" / "doc.skdb";
  fs::create_directory(path.parent_path());
  CDatabase db(path.string());
  storeStroke(db, 1);
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);
  for (int stroke : {2, 3}) {
    SCOPED_TRACE(stroke);
    fs::remove_all(path.parent_path());
    storeStroke(db, stroke);
    EXPECT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
    EXPECT_EQ(db.GetStoreFailure(), "");
  }
  EXPECT_EQ(strokesIn(path), "1 2 3");
}

// A cleaner that removes the folder once more as soon as it is made again: the try in the document
// made again finds it removed too, and the wait ends with that rather than following the cleaner.
TEST(DocumentWhoseFolderIsRemoved, ARemovalFoundAgainByTheNextTryEndsTheWait) {
  test::TempDir dir;
  const fs::path folder = dir / "Caches";
  const fs::path path = folder / "doc.skdb";
  fs::create_directory(folder);
  CDatabase db(path.string());
  storeStroke(db, 1);
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);
  fs::remove_all(folder);

  bool removedAgain = false;  // on the writer's thread
  const HookScope hook([&](std::string_view point) {
    if (point == CDatabase::kHookWriterWoken && !removedAgain && fs::exists(folder)) {
      fs::remove_all(folder);
      removedAgain = true;
    }
  });
  storeStroke(db, 2);
  EXPECT_EQ(db.WaitQueuesEmpty(), 0);
  EXPECT_EQ(db.GetStoreFailure(), "No such file or directory" DOC_FOLDER_MADE_AGAIN);
  EXPECT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
  EXPECT_EQ(strokesIn(path), "1 2");
}

// A direct write (an undo's cut of the redo tail) that finds the folder removed goes into the
// document made again, alone or as the first write of an operation, which goes on there.
TEST(DocumentWhoseFolderIsRemoved, ADirectWriteIsStoredInTheDocumentMadeAgain) {
  for (const bool inOperation : {false, true}) {
    SCOPED_TRACE(inOperation ? "in an operation" : "alone");
    test::TempDir dir;
    const fs::path path = dir / "Caches" / "doc.skdb";
    fs::create_directory(path.parent_path());
    CDatabase db(path.string());
    for (int stroke : {1, 2, 3}) storeStroke(db, stroke);
    ASSERT_EQ(db.WaitQueuesEmpty(), 1);
    fs::remove_all(path.parent_path());

    if (inOperation) {
      ASSERT_EQ(db.BeginOperation(), 0);
    }
    EXPECT_EQ(db.DeleteStrokesAbove(1), 0) << db.GetStoreFailure();
    EXPECT_EQ(db.DeleteEventsAbove(1), 0) << db.GetStoreFailure();
    storeStroke(db, 4);
    if (inOperation) {
      EXPECT_EQ(db.EndOperation(), 0) << db.GetStoreFailure();
    }
    EXPECT_EQ(db.WaitQueuesEmpty(), 1) << db.GetStoreFailure();
    EXPECT_EQ(strokesIn(path), "1 4");
  }
}

}  // namespace

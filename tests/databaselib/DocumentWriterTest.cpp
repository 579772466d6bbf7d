// The write-behind queues: everything queued is stored, and reads see it before it is.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

namespace {

// Copies a cell into a byte vector so that it compares directly with what raw.cellBytes returns.
std::vector<std::uint8_t> bytesOf(const CellBytes& cell) { return {cell.begin(), cell.end()}; }

// Holds the writer at its first pass, before the commit, until released.
class WriterGate {
 public:
  // The hook blocks only at the first writer pass after construction, on the thread that calls it,
  // and lets every later pass through at once.
  WriterGate() {
    CDatabase::SetTestHook([this](std::string_view at) {
      if (at != CDatabase::kHookWriterPass) return;
      std::unique_lock lock(m_mutex);
      // m_used stays true, so once the first pass has been held, every later pass returns at once,
      // including passes after release.
      if (m_used) return;
      m_used = m_paused = true;
      // Wakes a waitPaused caller; the predicate there also covers a writer that paused before
      // anyone waited.
      m_cv.notify_all();
      // Keeps the writer inside its pass, before the commit, until release sets m_released.
      m_cv.wait(lock, [this] { return m_released; });
    });
  }
  // Releases before clearing the hook so that a writer still held at the gate wakes; the cleared
  // hook leaves later tests with no hook at all.
  ~WriterGate() {
    release();
    CDatabase::SetTestHook({});
  }
  // Returns once the writer is held. m_paused is never reset, so later calls return at once.
  void waitPaused() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_paused; });
  }
  // The flag is set under the mutex so that the writer's wait cannot miss it; calling this twice,
  // as the destructor does after an explicit release, is harmless.
  void release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  // m_used: the first pass has been taken. m_paused: the writer is held now or was held earlier.
  // m_released: the writer may go on.
  bool m_used = false, m_paused = false, m_released = false;
};

// Cell i goes to x = i % 100, y = (i / 100) % 10, stroke 1 + i / 1000 and layer 1 + i / 10000, so
// each key is unique. For example, i = 12345 maps to x 45, y 3, stroke 13 and layer 2. Every 20th
// cell also adds an event, which gives 1000 events.
TEST(DocumentWriter, EverythingQueuedIsStoredByClose) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  constexpr int kCells = 20000, kEvents = 1000;
  {
    CDatabase db(path.string());
    for (int i = 0; i < kCells; ++i) {
      const auto cell = docfix::cellPattern(i);
      // Each cell is queued and never waited for; only the end of the scope, where db is
      // destroyed, can have stored them.
      db.AddCellToQueue(cell.data(), i % 100, (i / 100) % 10, 1 + i / 1000, 1 + i / 10000);
      if (i % 20 == 0) {
        myeventinfo event;
        // EventIndex runs from 1 to 1000 and Para1 records i. For example, i = 40 gives EventIndex
        // 3 and Para1 40, which is the (EventIndex - 1) * 20 rule checked below.
        event.EventIndex = 1 + i / 20;
        event.EventClass = 5;
        event.Para1 = static_cast<float>(i);
        db.AddEvent(event);
      }
    }
  }
  // Opened only after db has gone out of scope, so it reads what reached the file and not the
  // queue.
  docfix::RawDb raw(path);
  ASSERT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), std::to_string(kCells));
  ASSERT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo"), std::to_string(kEvents));
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo WHERE Para1 <> (EventIndex - 1) * 20"),
            "0");
  // Every 7th cell, 2858 in all, is compared byte for byte with its pattern.
  for (int i = 0; i < kCells; i += 7) {
    ASSERT_EQ(raw.cellBytes(1 + i / 1000, i % 100, (i / 100) % 10),
              bytesOf(docfix::cellPattern(i)))
        << "cell " << i;
  }
  // Cells 10000 to 19999 fall on layer 2.
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo WHERE layerID = 2"), "10000");
}

TEST(DocumentWriter, CellInFlightIsReadFromTheQueueAndRequeuedWhenOverwritten) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  const auto first = docfix::cellPattern(1), second = docfix::cellPattern(2);
  {
    WriterGate gate;
    CDatabase db(path.string());
    // The arguments are x = 3, y = -4, stroke 5, layer 2; the gate then holds the writer with this
    // cell in its pass.
    db.AddCellToQueue(first.data(), 3, -4, 5, 2);
    gate.waitPaused();
    // An item the writer has taken but not yet committed still counts as queued.
    EXPECT_FALSE(db.IsQueueEmpty());

    CellBytes read{};
    int stroke = 0;
    // Asking as of stroke 7 finds the stroke-5 cell in flight and reports its stroke through the
    // pointer.
    ASSERT_EQ(db.GetCellInfo(read.data(), 3, -4, 7, 2, &stroke), 0);
    EXPECT_EQ(stroke, 5);
    EXPECT_EQ(read, first);
    EXPECT_EQ(db.GetCellInfo(read.data(), 3, -4, 7, 1), -1);  // another layer
    // As of stroke 4 the cell was not yet drawn, and the empty file has nothing either, so nothing
    // is found.
    EXPECT_EQ(db.GetCellInfo(read.data(), 3, -4, 4, 2), -1);  // an older stroke

    // The same key is queued again while its older copy is held in the writer's pass.
    db.AddCellToQueue(second.data(), 3, -4, 5, 2);
    // The direct read must give the newer copy, not the one in flight.
    ASSERT_EQ(db.GetCellInfoDirect(read.data(), 3, -4, 5), 0);
    EXPECT_EQ(read, second);
    gate.release();
    // The wait covers the copy queued again, not just the pass that was held.
    db.WaitQueuesEmpty();
    EXPECT_TRUE(db.IsQueueEmpty());
    ASSERT_EQ(db.GetCellInfo(read.data(), 3, -4, 7, 2, &stroke), 0);
    EXPECT_EQ(read, second);
  }
  docfix::RawDb raw(path);
  // The newer copy replaced the older row at the same key instead of adding a second one.
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), "1");
  EXPECT_EQ(raw.cellBytes(5, 3, -4), bytesOf(second));
}

// An alpha drag or a visibility toggle while the writer stores the layer's older row.
TEST(DocumentWriter, RowQueuedAgainInFlightIsStoredWithItsNewerValues) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  {
    CDatabase db(path.string());
    // Emptied before the gate is installed, so the pass it holds is the one that stores this layer
    // row.
    db.WaitQueuesEmpty();
    WriterGate gate;
    sk_layer_info layer;
    layer.layerID = 3;
    layer.nAlpha = 10;
    layer.bVisible = 1;
    db.WriteLayerInfo(layer);
    // The writer now holds the row with alpha 10 and visible 1.
    gate.waitPaused();
    layer.nAlpha = 200;
    layer.bVisible = 0;
    db.WriteLayerInfo(layer);
    gate.release();
    // On success this wait returns 1, unlike the 0 it returns when a store fails.
    EXPECT_EQ(db.WaitQueuesEmpty(), 1);
    sk_layer_info stored;
    // Reads the stored row, not the queue, so the values checked are the ones that reached the
    // file; 0 means found.
    ASSERT_EQ(db.ReadStoredLayerRow(3, stored), 0);
    EXPECT_EQ(stored.nAlpha, 200);
    EXPECT_EQ(stored.bVisible, 0);
  }
  docfix::RawDb raw(path);
  // SQLite's || joins both columns into one string.
  EXPECT_EQ(raw.one("SELECT nAlpha || ',' || bVisible FROM Layer WHERE layerID = 3"), "200,0");
}

TEST(DocumentWriter, EventReadsAndDeletesSeeQueuedEvents) {
  test::TempDir dir;
  CDatabase db((dir / "doc.skdb").string());
  myeventinfo event;
  for (int i = 1; i <= 200; ++i) {
    event.EventIndex = i;
    event.EventClass = 5;
    db.AddEvent(event);
    // Each queued event counts toward the maximum index at once, before it is stored.
    ASSERT_EQ(db.GetMaxEventIndex(), i);
  }
  // Event 212 is queued just before the delete, so in some rounds it is still queued and in others
  // it is in the writer's pass; the 50 rounds cover both timings.
  for (int round = 0; round < 50; ++round) {
    event.EventIndex = 212;
    db.AddEvent(event);
    ASSERT_EQ(db.DeleteEventsAbove(210), 0);
    db.WaitQueuesEmpty();
    // Here -1 means no event 212 is found, queued or stored.
    ASSERT_EQ(db.GetEventClass(212), -1) << "round " << round;
  }
}

// A full disk: the writer keeps what it could not store, every wait ends and says so, and once
// there is room again everything is stored.
TEST(DocumentWriter, WhatCannotBeStoredIsKeptAndStoredOnceThereIsRoom) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  constexpr int kCells = 40;
  {
    CDatabase db(path.string());
    // The limit is set only once the queues are empty, so the writes it stops are those of the
    // items queued below.
    db.WaitQueuesEmpty();
    test::FileSizeLimit limit = test::FileSizeLimit::Above(path, 0);
    for (int i = 0; i < kCells; ++i) {
      const auto cell = docfix::cellPattern(i);
      // Forty cells fill an 8-by-5 grid on stroke 1, layer 1: x = i % 8, y = i / 8.
      db.AddCellToQueue(cell.data(), i % 8, i / 8, 1, 1);
      myeventinfo event;
      event.EventIndex = i + 1;
      event.EventClass = 5;
      event.StrokeID = 1;
      db.AddEvent(event);
    }
    sk_layer_info layer;
    layer.layerID = 1;
    db.WriteLayerInfo(layer);

    // Each wait ends with its failure rather than hanging; nothing is reported as stored.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    CellVersionMap versions;
    // The calls run in the listed order and each must return. Only WaitQueuesEmpty reports its
    // failure with 0; the others give -1.
    const std::pair<const char*, int> waits[] = {
        {"WaitQueuesEmpty", db.WaitQueuesEmpty()},
        {"GetMaxEventIndex", db.GetMaxEventIndex()},
        {"GetMaxStrokeID", db.GetMaxStrokeID(-1)},
        {"GetNewestCells", db.GetNewestCells(1, versions, 1)},
        {"GetCellBounds", db.GetCellBounds(minX, minY, maxX, maxY, -1, -1)},
        {"DeleteEventsAbove", db.DeleteEventsAbove(0)},
    };
    for (const auto& [name, result] : waits) EXPECT_EQ(result, name == std::string("WaitQueuesEmpty") ? 0 : -1) << name;
    // The failure text is kept and read back here.
    EXPECT_EQ(db.GetStoreFailure(), "File too large");
    EXPECT_FALSE(db.IsQueueEmpty());
    // What is kept still reads as queued.
    CellBytes read{};
    // Cell (3, 2) is i = 2 * 8 + 3 = 19, which is still served from what the writer kept.
    ASSERT_EQ(db.GetCellInfo(read.data(), 3, 2, 1, 1), 0);
    EXPECT_EQ(read, docfix::cellPattern(19));
    std::vector<sk_layer_info> rows;
    // The kept layer row still reads back, here with result 0.
    EXPECT_EQ(db.ReadLayerInfo(1, rows), 0);

    limit.lift();
    // With the limit lifted, the kept items are stored, the wait reports success and the failure
    // text is cleared.
    EXPECT_EQ(db.WaitQueuesEmpty(), 1);
    EXPECT_EQ(db.GetStoreFailure(), "");
    EXPECT_EQ(db.GetMaxEventIndex(), kCells);
  }
  docfix::RawDb raw(path);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), std::to_string(kCells));
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo"), std::to_string(kCells));
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM Layer"), "1");
  for (int i = 0; i < kCells; ++i)
    EXPECT_EQ(raw.cellBytes(1, i % 8, i / 8), bytesOf(docfix::cellPattern(i))) << "cell " << i;
}

// An operation is stored whole or not at all: one that fails leaves nothing in the file, not even
// the part that fitted, nor anything queued to be stored later, and the next one stores. A page
// cache that holds the whole operation fails it only at its commit; a small one spills its pages
// to the file part-way, while most of its cells are still queued.
struct OperationFailure {
  // Gives the instance its name and is what PrintTo prints.
  const char* name;
  // Passed to CDatabase as its page cache size.
  int cachePages;
  // True when the failure is expected before 4 writer passes.
  bool partWay;
};

// gtest prints the parameter as its name alone.
void PrintTo(const OperationFailure& failure, std::ostream* out) { *out << failure.name; }

class DocumentWriterOperationFailure : public testing::TestWithParam<OperationFailure> {};

TEST_P(DocumentWriterOperationFailure, LeavesNothingInTheFileNorInTheQueue) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  CDatabase db(path.string(), GetParam().cachePages);
  db.WaitQueuesEmpty();
  // Cell i of a stroke goes to x = i % 16, y = i / 16; for example, i = 37 gives (5, 2). The seed
  // varies the patterns between strokes, and the stroke's single event takes the stroke id as its
  // index.
  auto queueStroke = [&](int stroke, int cells, std::uint32_t seed) {
    for (int i = 0; i < cells; ++i) {
      const auto cell = docfix::cellPattern(seed + i);
      db.AddCellToQueue(cell.data(), i % 16, i / 16, stroke, 1);
    }
    myeventinfo event;
    event.EventIndex = stroke;
    event.EventClass = 11;
    event.StrokeID = stroke;
    db.AddEvent(event);
  };
  // The writer waits until the whole stroke is queued: otherwise a slow queue hands it passes of a
  // few cells each, and the pass count no longer tells part-way from the commit.
  std::atomic<int> passes{0};
  std::mutex queuedMutex;
  std::condition_variable queuedCv;
  bool queued = false;
  // Every pass is counted, and each wake blocks until queued is set. After that, later wakes pass
  // at once.
  CDatabase::SetTestHook([&](std::string_view at) {
    if (at == CDatabase::kHookWriterPass) ++passes;
    if (at != CDatabase::kHookWriterWoken) return;
    std::unique_lock lock(queuedMutex);
    queuedCv.wait(lock, [&] { return queued; });
  });
  auto letWriterGo = [&] {
    std::lock_guard lock(queuedMutex);
    queued = true;
    queuedCv.notify_all();
  };
  {
    // Room for a few cells of the 200, stored 64 a pass.
    test::FileSizeLimit limit = test::FileSizeLimit::Above(path, 64 * 1024);
    ASSERT_EQ(db.BeginOperation(), 0);
    queueStroke(1, 200, 1000);
    letWriterGo();
    // The operation's failure surfaces here with -1.
    EXPECT_EQ(db.EndOperation(), -1);
    CDatabase::SetTestHook({});
    // At 64 cells a pass, the 200 cells take 4 passes to go through. Reaching 4 means the failure
    // came only at the commit, and fewer than 4 means it came part-way.
    EXPECT_EQ(passes < 4, GetParam().partWay) << passes << " passes stored";
    EXPECT_EQ(db.GetStoreFailure(), "File too large");
    EXPECT_TRUE(db.IsQueueEmpty()) << "a failed operation's items are dropped, not kept";
    // Neither the stroke nor the event of the failed operation remains visible.
    EXPECT_EQ(db.GetMaxStrokeID(-1), 0);
    EXPECT_EQ(db.GetMaxEventIndex(), 0);
  }
  {
    // raw is closed at the end of this block, before the document writes again.
    docfix::RawDb raw(path);
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), "0");
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo"), "0");
  }
  // The stroke id is handed out again, to a stroke of fewer cells.
  ASSERT_EQ(db.BeginOperation(), 0);
  // Cells 0 to 19 lie at x 0 to 15 and y 0 to 1, with patterns 5000 to 5019.
  queueStroke(1, 20, 5000);
  EXPECT_EQ(db.EndOperation(), 0);
  EXPECT_EQ(db.WaitQueuesEmpty(), 1);
  EXPECT_EQ(db.GetMaxStrokeID(-1), 1);
  docfix::RawDb raw(path);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), "20");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(raw.cellBytes(1, i % 16, i / 16), bytesOf(docfix::cellPattern(5000 + i))) << "cell " << i;
}

// 8000 pages are expected to hold the whole 200-cell stroke, and 16 pages are expected to spill
// part-way.
INSTANTIATE_TEST_SUITE_P(
    DocumentWriter, DocumentWriterOperationFailure,
    testing::Values(OperationFailure{"AtItsCommit", 8000, false},
                    OperationFailure{"PartWay", 16, true}),
    [](const testing::TestParamInfo<OperationFailure>& info) { return std::string(info.param.name); });

// A direct write inside an operation that fails fails the operation as a whole: neither the layer
// row that went into its transaction before nor the cell and event queued after are stored, and
// the failure is told. The write changes other tables than the row's, whose pages must go to the
// journal first: past a file size limit it fails itself, not just the commit.
struct DirectWriteFailure {
  const char* name;
  // Makes the direct write and returns its result.
  int (*write)(CDatabase& db);
};

void PrintTo(const DirectWriteFailure& failure, std::ostream* out) { *out << failure.name; }

class DocumentWriterDirectWriteFailure : public testing::TestWithParam<DirectWriteFailure> {};

TEST_P(DocumentWriterDirectWriteFailure, FailsTheOperationAsAWhole) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  CDatabase db(path.string());
  auto queueCellAndEvent = [&](int stroke) {
    const auto cell = docfix::cellPattern(stroke);
    db.AddCellToQueue(cell.data(), 0, 0, stroke, 1);
    myeventinfo event;
    event.EventIndex = stroke;
    event.EventClass = 11;
    event.StrokeID = stroke;
    db.AddEvent(event);
  };
  // Strokes 1 and 2 each put one cell at (0, 0) and one event whose index is the stroke id.
  for (int stroke : {1, 2}) queueCellAndEvent(stroke);
  // They are stored before the operation begins, so they form the file's contents that must
  // survive.
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);

  ASSERT_EQ(db.BeginOperation(), 0);
  sk_layer_info layer;
  layer.layerID = 1;
  db.WriteLayerInfo(layer);
  // The layer row has gone to the operation's transaction; the wait reports success.
  ASSERT_EQ(db.WaitQueuesEmpty(), 1);
  {
    test::FileSizeLimit limit(0);
    // The direct write itself must fail under the limit.
    EXPECT_EQ(GetParam().write(db), -1);
  }
  // Queued after the failed write but still inside the operation, so it must be dropped as well.
  queueCellAndEvent(3);
  EXPECT_EQ(db.EndOperation(), -1);
  EXPECT_EQ(db.GetStoreFailure(), "File too large");
  EXPECT_TRUE(db.IsQueueEmpty());
  docfix::RawDb raw(path);
  const std::vector<std::string> before = {"1", "2"};
  // For example, DeleteEventsAbove(1) would remove event 2. Seeing events 1 and 2 shows that the
  // deletion was undone with the rest.
  EXPECT_EQ(raw.rows("SELECT StrokeID FROM StrokesDataInfo ORDER BY StrokeID"), before);
  EXPECT_EQ(raw.rows("SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex"), before);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM Layer"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    DocumentWriter, DocumentWriterDirectWriteFailure,
    testing::Values(
        DirectWriteFailure{"DeleteEventsAbove", [](CDatabase& db) { return db.DeleteEventsAbove(1); }},
        DirectWriteFailure{"DeleteBelowStrokes", [](CDatabase& db) { return db.DeleteBelowStrokes(2, 1); }}),
    [](const testing::TestParamInfo<DirectWriteFailure>& info) { return std::string(info.param.name); });

// A layer row deleted once the writer has woken for it, before its pass: the row must not be
// written back behind the deletion.
struct RowDeletion {
  const char* name;
  // Deletes layer row 5 by one of two means and returns its result.
  int (*remove)(CDatabase& db);
};

void PrintTo(const RowDeletion& deletion, std::ostream* out) { *out << deletion.name; }

class DocumentWriterRowDeletion : public testing::TestWithParam<RowDeletion> {};

TEST_P(DocumentWriterRowDeletion, ARowDeletedAsTheWriterWakesStaysDeleted) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  {
    CDatabase db(path.string());
    // Emptied first, so the first wake that the hook sees is the one for layer 5.
    db.WaitQueuesEmpty();
    std::atomic<bool> deleted{false};
    CDatabase::SetTestHook([&](std::string_view at) {
      // The exchange makes the deletion run on the first wake only, before that wake's pass stores
      // the row.
      if (at == CDatabase::kHookWriterWoken && !deleted.exchange(true)) GetParam().remove(db);
    });
    sk_layer_info layer;
    layer.layerID = 5;
    db.WriteLayerInfo(layer);
    EXPECT_EQ(db.WaitQueuesEmpty(), 1);
    CDatabase::SetTestHook({});
    // Makes sure the deletion really ran during the wake.
    ASSERT_TRUE(deleted);
    sk_layer_info row;
    // Here -1 means no stored row 5.
    EXPECT_EQ(db.ReadStoredLayerRow(5, row), -1);
  }
  docfix::RawDb raw(path);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM Layer"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    DocumentWriter, DocumentWriterRowDeletion,
    testing::Values(RowDeletion{"OneRow", [](CDatabase& db) { return db.DeleteLayerRow(5); }},
                    RowDeletion{"AllRows", [](CDatabase& db) { return db.DeleteAllLayers(); }}),
    [](const testing::TestParamInfo<RowDeletion>& info) { return std::string(info.param.name); });

TEST(DocumentWriter, PathInAMissingFolderIsNotOpenAndFailsEveryQuery) {
  test::TempDir dir;
  const auto path = dir / "missing" / "doc.skdb";
  // Counts the entries under /proc/self/task, one for each thread of this Linux process.
  auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
  };
  const auto threadsBefore = threads();
  CDatabase db(path.string());
  EXPECT_FALSE(db.IsOpen());
  // A document that failed to open starts no thread.
  EXPECT_EQ(threads(), threadsBefore);

  CellBytes cell{};
  myeventinfo event;
  std::vector<sk_layer_info> layers;
  std::vector<myeventinfo> events;
  CellVersionMap versions;
  CellPixelsMap pixels;
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
  unsigned code = 0;
  TEXT_DRAWING_FORMAT format;
  // Each call is made on the unopened document, in the listed order. GetMaxEventFromClass fails
  // with -2, so adding 1 lets it share the -1 check.
  const std::pair<const char*, int> results[] = {
      {"AddCellToQueue", db.AddCellToQueue(cell.data(), 0, 0, 1, 1)},
      {"AddEvent", db.AddEvent(event)},
      {"GetCellInfo", db.GetCellInfo(cell.data(), 0, 0, 1, 1)},
      {"GetCellInfoDirect", db.GetCellInfoDirect(cell.data(), 0, 0, 1)},
      {"GetNewestCells", db.GetNewestCells(1, versions, -1)},
      {"GetChangedCells", db.GetChangedCells(1, versions, 2, versions, 1)},
      {"GetStrokeInfo", db.GetStrokeInfo(1, true, pixels)},
      {"GetCellBounds", db.GetCellBounds(a, b, c, d, -1, -1)},
      {"GetStrokeBounds", db.GetStrokeBounds(1, a, b, c, d)},
      {"GetMaxStrokeID", db.GetMaxStrokeID(-1)},
      {"GetMinStrokeID", db.GetMinStrokeID(-1)},
      {"GetLayerOfStroke", db.GetLayerOfStroke(1)},
      {"GetPrevStrokeOfLayer", db.GetPrevStrokeOfLayer(2, 1)},
      {"GetNextStrokeOfLayer", db.GetNextStrokeOfLayer(0, 1)},
      {"DeleteStrokesAbove", db.DeleteStrokesAbove(0)},
      {"DeleteBelowStrokes", db.DeleteBelowStrokes(1, -1)},
      {"CopyLayer", db.CopyLayer(1, 2)},
      {"PasteImageDataToLayer", db.PasteImageDataToLayer(0, 0, 1, cell.data(), 64, 64, 1)},
      {"GetLastEventInfo", db.GetLastEventInfo(event, 5, false)},
      {"GetNextEventInfo", db.GetNextEventInfo(event, 5, true)},
      {"GetMaxEventFromClass", db.GetMaxEventFromClass(event, 61, 1, -1) + 1},
      {"GetAllSetBackgroundEvents", db.GetAllSetBackgroundEvents(events)},
      {"GetMaxEventIndex", db.GetMaxEventIndex()},
      {"GetMaxEventOfStroke", db.GetMaxEventOfStroke(1)},
      {"GetStrokeOfEvent", db.GetStrokeOfEvent(1)},
      {"GetEventClass", db.GetEventClass(1)},
      {"GetMaxStrokeOfClasses", db.GetMaxStrokeOfClasses(1)},
      {"DeleteEventsAbove", db.DeleteEventsAbove(1)},
      {"DeleteEventsAboveExcept", db.DeleteEventsAboveExcept(1)},
      {"RenumberStrokesAbove", db.RenumberStrokesAbove(1)},
      {"PurgeOldEvents", db.PurgeOldEvents(1)},
      {"WriteLayerInfo", db.WriteLayerInfo(sk_layer_info{})},
      {"SetLayerDeleted", db.SetLayerDeleted(1, 1)},
      {"DeleteAllLayers", db.DeleteAllLayers()},
      {"DeleteLayerRow", db.DeleteLayerRow(1)},
      {"ReadLayerInfo", db.ReadLayerInfo(-1, layers)},
      {"GetMaxLayerIDBelow", db.GetMaxLayerIDBelow()},
      {"TEXT_GetText", db.TEXT_GetText(text, 1, -1)},
      {"TEXT_GetFontInfo", db.TEXT_GetFontInfo(text, a, code, 1, -1)},
      {"TEXT_GetFormat", db.TEXT_GetFormat(format, 1, -1)},
      {"GetVersion", db.GetVersion()},
  };
  for (const auto& [name, result] : results) EXPECT_EQ(result, -1) << name;
  EXPECT_EQ(db.QueryCellsInRect(1, 0, 0, 4, 4), nullptr);
  // With nothing queued, the wait reports success on an unopened document.
  EXPECT_EQ(db.WaitQueuesEmpty(), 1);
  EXPECT_TRUE(db.IsQueueEmpty());
  // Opening did not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

}  // namespace

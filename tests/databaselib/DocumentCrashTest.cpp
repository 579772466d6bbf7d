// A process killed while it opens or writes a document leaves a file that opens again whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each instance names one hook point of the opening upgrade.
class DocumentCrashUpgrade : public testing::TestWithParam<const char*> {};

// Killed at any step of the upgrade, the next open finishes it as if nothing had happened.
TEST_P(DocumentCrashUpgrade, NextOpenEqualsAnUninterruptedUpgrade) {
  test::TempDir dir;
  const auto reference = dir / "reference.skdb";
  const auto crashed = dir / "crashed.skdb";
  docfix::makeOldFormatFile(reference);
  // The copy is taken before the reference is opened, so both files start from the same old-format
  // bytes.
  fs::copy_file(reference, crashed);
  { CDatabase db(reference.string()); ASSERT_TRUE(db.IsOpen()); }

  const std::string point = GetParam();
  // The hook kills the process as soon as the open reaches the step under test; childKilled must
  // report that the body ended that way.
  ASSERT_TRUE(docfix::childKilled([&] {
    CDatabase::SetTestHook([&](std::string_view at) {
      if (at == point) docfix::killSelf();
    });
    CDatabase db(crashed.string());
  }));

  { CDatabase db(crashed.string()); ASSERT_TRUE(db.IsOpen()); }
  EXPECT_EQ(docfix::integrityCheck(crashed), "ok");
  EXPECT_EQ(docfix::dumpDocument(crashed), docfix::dumpDocument(reference));
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, DocumentCrashUpgrade,
    testing::Values(CDatabase::kHookOpenVersion, CDatabase::kHookOpenColumns,
                    CDatabase::kHookOpenSchema, CDatabase::kHookOpenChecked,
                    CDatabase::kHookOpenLayerRow,
                    CDatabase::kHookOpenFlattening, CDatabase::kHookOpenFlattened,
                    CDatabase::kHookOpenPurged),
    [](const testing::TestParamInfo<const char*>& info) {
      std::string name = info.param;
      // Dots become underscores because googletest accepts only letters, digits and underscores in
      // parameter names.
      for (char& c : name) if (c == '.') c = '_';
      return name;
    });

// Strokes that were stored and drained survive a kill while a later stroke is being stored.
TEST(DocumentCrash, KilledWhileStoringKeepsEverythingDrained) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  // Five strokes of 64 cells and three events each give the 320 rows and event indices 1 to 15
  // checked later.
  constexpr int kCellsPerStroke = 64;
  auto seedOf = [](int stroke, int i) { return static_cast<std::uint32_t>(stroke * 10000 + i); };

  ASSERT_TRUE(docfix::childKilled([&] {
    CDatabase db(path.string());
    for (int stroke = 1; stroke <= 5; ++stroke) {
      for (int i = 0; i < kCellsPerStroke; ++i) {
        const auto cell = docfix::cellPattern(seedOf(stroke, i));
        db.AddCellToQueue(cell.data(), i % 8, i / 8, stroke, 1);
      }
      for (int e = 0; e < 3; ++e) {
        myeventinfo event;
        event.EventIndex = (stroke - 1) * 3 + e + 1;
        event.EventClass = 5;
        event.StrokeID = stroke;
        db.AddEvent(event);
      }
    }
    // Everything from strokes 1 to 5 is drained before the hook goes in, so all of it must survive
    // the kill.
    db.WaitQueuesEmpty();

    // Two passes of stroke 6 are committed; the third dies before its commit.
    std::atomic<int> passes{0};
    CDatabase::SetTestHook([&](std::string_view at) {
      if (at == CDatabase::kHookWriterPass && ++passes == 3) docfix::killSelf();
    });
    // Stroke 6 writes to rows from 100 down, away from the 8 × 8 block of the earlier strokes.
    for (int i = 0; i < 2000; ++i) {
      const auto cell = docfix::cellPattern(seedOf(6, i));
      db.AddCellToQueue(cell.data(), i % 50, 100 + i / 50, 6, 1);
    }
    db.WaitQueuesEmpty();
  }));

  {
    CDatabase db(path.string());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetMaxEventIndex(), 15);
  }
  EXPECT_EQ(docfix::integrityCheck(path), "ok");
  docfix::RawDb raw(path);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID <= 5"), "320");
  for (int stroke = 1; stroke <= 5; ++stroke) {
    for (int i = 0; i < kCellsPerStroke; ++i) {
      const auto expected = docfix::cellPattern(seedOf(stroke, i));
      ASSERT_EQ(raw.cellBytes(stroke, i % 8, i / 8),
                std::vector<std::uint8_t>(expected.begin(), expected.end()))
          << "stroke " << stroke << " cell " << i;
    }
  }
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo"), "15");
  // Some of stroke 6 survives, from the two committed passes, but not all 2000 cells, because the
  // third pass died before its commit.
  const int stroke6 = std::stoi(raw.one("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 6"));
  EXPECT_GT(stroke6, 0);
  EXPECT_LT(stroke6, 2000);
}

}  // namespace

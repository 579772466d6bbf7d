// Creating, reopening and upgrading document files.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"

using docfix::RawDb;

namespace {

// Reads the whole file in binary so the bytes can be compared exactly.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentFile, NewFileHoldsTheSchemaAndNothingElse) {
  test::TempDir dir;
  const auto path = dir / "new.skdb";
  {
    CDatabase db(path.string());
    ASSERT_TRUE(db.IsOpen());
    // A new file has no strokes and no events, and both maxima read as 0.
    EXPECT_EQ(db.GetMaxStrokeID(-1), 0);
    EXPECT_EQ(db.GetMaxEventIndex(), 0);
  }
  RawDb raw(path);
  // sql IS NOT NULL drops SQLite's automatic primary key indexes. Ordering by type, then name,
  // puts the indexes first.
  const std::vector<std::string> expected = {
      "index|StrokesDataInfoIndex1|CREATE INDEX StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID)",
      "index|StrokesDataInfoIndex2|CREATE INDEX StrokesDataInfoIndex2 on StrokesDataInfo(layerID)",
      "index|StrokesDataInfoIndex3|CREATE INDEX StrokesDataInfoIndex3 on "
      "StrokesDataInfo(posX,posY,layerID)",
      "table|EventDataInfo|CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass "
      "INTEGER,StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 "
      "Double,Para4 Double,Para5 Double,Para6 Double,Para7 Double,Para8 Double,Para9 Double, "
      "FileNameFrom VARCHAR, PRIMARY KEY(EventIndex))",
      "table|Layer|CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder "
      "Double,bVisible INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod "
      "INTEGER,bActive INTEGER,bDelete INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight "
      "INTEGER, PRIMARY KEY(layerID))",
      "table|StrokesDataInfo|CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY "
      "INTEGER,layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY))",
  };
  EXPECT_EQ(raw.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY "
                     "type, name"),
            expected);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM Layer"), "0");
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo"), "0");
}

TEST(DocumentFile, ReopeningACurrentFileChangesNothing) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  {
    CDatabase db(path.string());
    sk_layer_info layer;
    layer.layerID = 4;
    layer.dOrder = 2.5;
    db.WriteLayerInfo(layer);
    const auto cell = docfix::cellPattern(9);
    db.AddCellToQueue(cell.data(), 1, 2, 1, 4);
  }
  // The dump is taken after the first connection closed. Reopening must leave the file's dump
  // identical.
  const std::string before = docfix::dumpDocument(path);
  { CDatabase db(path.string()); ASSERT_TRUE(db.IsOpen()); }
  EXPECT_EQ(docfix::dumpDocument(path), before);
}

TEST(DocumentFile, OldFormatIsUpgradedAndFlattened) {
  test::TempDir dir;
  const auto path = dir / "old.skdb";
  docfix::makeOldFormatFile(path);
  {
    CDatabase db(path.string());
    ASSERT_TRUE(db.IsOpen());
    myeventinfo event;
    event.EventIndex = -7;
    // Index 100 lies above every event, so the newest one, 9, is found. FileNameFrom is empty
    // because the upgrade added that column.
    ASSERT_EQ(db.GetLastEventInfo(event, 100, false), 9);
    EXPECT_EQ(event.FileName, "file9");
    EXPECT_EQ(event.FileNameFrom, "");
    EXPECT_EQ(event.Para1, 9.0f);
  }
  RawDb raw(path);
  // The three old cells become stroke 5 rows at their old positions, each with its own pattern
  // (500, 501, 502).
  ASSERT_EQ(raw.one("SELECT COUNT(*) FROM StrokesDataInfo"), "3");
  for (int p = 0; p < 3; ++p) {
    const int x = docfix::kOldFormatPositions[p][0], y = docfix::kOldFormatPositions[p][1];
    const auto expected = docfix::cellPattern(500 + p);
    EXPECT_EQ(raw.cellBytes(5, x, y), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  }
  EXPECT_EQ(raw.one("SELECT DISTINCT layerID FROM StrokesDataInfo"), "1");
  // The upgrade writes a single layer row: order 1.0, visible, alpha 255, active, and every other
  // field zero.
  EXPECT_EQ(raw.rows("SELECT layerID, layerType, dOrder, bVisible, nOffsetX, nOffsetY, nAlpha, "
                     "nMethod, bActive, bDelete, nLeft, nTop, nWidth, nHeight FROM Layer"),
            std::vector<std::string>{"1|0|1.0|1|0|0|255|0|1|0|0|0|0|0"});
  EXPECT_EQ(raw.rows("SELECT EventClass FROM EventDataInfo ORDER BY EventIndex"),
            (std::vector<std::string>{"1", "2", "3", "6", "7", "9"}));
  // FileNameFrom is added without filling existing rows, so all six kept events hold NULL.
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM EventDataInfo WHERE FileNameFrom IS NULL"), "6");
}

// Current files written by older versions may lack any one column; each is added by itself,
// and what is logged afterwards is stored.
TEST(DocumentFile, EachMissingColumnIsAdded) {
  struct Case {
    const char* table;
    const char* column;
  };
  const Case cases[] = {{"EventDataInfo", "Para8"}, {"EventDataInfo", "FileNameFrom"},
                        {"Layer", "nTop"},          {"Layer", "layerType"},
                        {"Layer", "nHeight"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    test::TempDir dir;
    const auto path = dir / "doc.skdb";
    { CDatabase db(path.string()); }
    {
      RawDb raw(path);
      // Each case starts from a current file made by CDatabase. A raw connection then drops one
      // column and closes before the reopen.
      raw.exec(std::string("ALTER TABLE ") + c.table + " DROP COLUMN " + c.column);
    }
    CDatabase db(path.string());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetTableColumns(c.table, c.column), 1);

    myeventinfo event;
    event.EventIndex = 1;
    event.EventClass = 62;
    event.Para8 = 8.0f;
    event.FileNameFrom = "old";
    db.AddEvent(event);
    myeventinfo read;
    // Class 62 is unique in this fresh log. The read must equal the whole event, so Para8 and
    // FileNameFrom must be stored in the re-added columns.
    ASSERT_EQ(db.GetMaxEventFromClass(read, 62, -1, -1), 0);
    EXPECT_EQ(read, event);

    // Value-initialised, so fields left unset still compare equal after the round trip.
    sk_layer_info layer{};
    layer.layerID = 2;
    layer.layerType = 1;
    layer.nTop = 17;
    layer.nHeight = 30;
    db.WriteLayerInfo(layer);
    std::vector<sk_layer_info> layers;
    ASSERT_EQ(db.ReadLayerInfo(2, layers), 0);
    EXPECT_EQ(layers, std::vector<sk_layer_info>{layer});
  }
}

TEST(DocumentFile, FailedOpenLeavesTheFileAsItWas) {
  test::TempDir dir;
  {
    // An old file whose default layer row cannot be written: the whole upgrade rolls back.
    const auto path = dir / "old.skdb";
    docfix::makeOldFormatFile(path);
    { RawDb(path).exec("CREATE VIEW Layer AS SELECT 1 AS layerID"); }
    const std::string before = docfix::dumpDocument(path);
    CDatabase db(path.string());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(docfix::dumpDocument(path), before);
  }
  {
    const auto path = dir / "text.skdb";
    std::ofstream(path) << "not a database, long enough to look like a header of one\n";
    const std::string before = fileBytes(path);
    CDatabase db(path.string());
    EXPECT_FALSE(db.IsOpen());
    // An instance that failed to open answers -1 here, not 0 as an empty document does.
    EXPECT_EQ(db.GetMaxStrokeID(-1), -1);
    EXPECT_EQ(fileBytes(path), before);
  }
}

TEST(DocumentFile, GetVersionAndColumns) {
  test::TempDir dir;
  const auto path = dir / "doc.skdb";
  CDatabase db(path.string());
  EXPECT_EQ(db.GetVersion(), 2);
  EXPECT_EQ(db.GetTableColumns("Layer", "nTop"), 1);
  // The column name is compared case-sensitively: "ntop" gives 0 although the column exists.
  EXPECT_EQ(db.GetTableColumns("Layer", "ntop"), 0);
  // A table name holding a quote and a semicolon gives -1, which is distinct from 0 for an absent
  // column.
  EXPECT_EQ(db.GetTableColumns("Layer') ; --", "nTop"), -1);
}

}  // namespace

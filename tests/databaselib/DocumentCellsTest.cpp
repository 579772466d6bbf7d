// Cell versions: reading a layer's picture at a stroke, copying and pasting into layers.

#include <gtest/gtest.h>

#include "Database.h"
#include "DocumentTestFiles.h"
#include "TempDir.h"

namespace {

using Versions = std::vector<std::tuple<int, int, int>>;  // posX, posY, stroke

// The tuples come out in the map's own order, so comparing with a Versions literal checks that
// order too; the expected lists below run row by row, posY first, then posX.
Versions listOf(const CellVersionMap& map) {
  Versions out;
  for (const auto& [pos, stroke] : map) out.emplace_back(pos.posX, pos.posY, stroke);
  return out;
}

// Cells are rows of kCellSide pixels at 4 bytes each; with the 64-pixel cells the paste tests
// assume, pixel (54, 58) starts at byte (58 * 64 + 54) * 4 = 15064.
const std::uint8_t* pixelAt(const CellBytes& cell, int x, int y) {
  return cell.data() + (y * kCellSide + x) * 4;
}

// Members are built in declaration order, so `dir` must stay declared before `db`: the folder then
// exists when the constructor opens doc.skdb in it, and it outlives the database when the test
// ends.
class DocumentCells : public testing::Test {
 protected:
  DocumentCells() : db((dir / "doc.skdb").string()) {}

  void store(int stroke, int x, int y, int layer, std::uint32_t seed) {
    const auto cell = docfix::cellPattern(seed);
    db.AddCellToQueue(cell.data(), x, y, stroke, layer);
  }
  // On a failed read the position goes into the failure message and zeroed bytes come back, so
  // later comparisons fail instead of reading garbage.
  CellBytes read(int stroke, int x, int y) {
    CellBytes cell{};
    EXPECT_EQ(db.GetCellInfoDirect(cell.data(), x, y, stroke), 0) << x << "," << y;
    return cell;
  }
  void addLayerRow(int id) {
    sk_layer_info layer;
    layer.layerID = id;
    db.WriteLayerInfo(layer);
    db.WaitQueuesEmpty();  // rows are written behind like cells
  }

  test::TempDir dir;
  CDatabase db;
};

TEST_F(DocumentCells, StrokeQueriesOnANewAndAFilledDocument) {
  // Starting the outputs at 9 means a call that left them untouched would fail the all-zero check.
  int x0 = 9, y0 = 9, x1 = 9, y1 = 9;
  ASSERT_EQ(db.GetCellBounds(x0, y0, x1, y1, -1, -1), 0);
  EXPECT_EQ(std::tie(x0, y0, x1, y1), std::make_tuple(0, 0, 0, 0));
  EXPECT_EQ(db.GetMaxStrokeID(1), -1);

  store(1, -2, 3, 1, 1);
  store(2, 5, -1, 2, 2);
  store(3, 0, 0, 1, 3);
  store(3, 1, 7, 1, 4);
  // Passing -1 counts every layer: the highest stroke overall is 3, while layer 2 holds only
  // stroke 2.
  EXPECT_EQ(db.GetMaxStrokeID(-1), 3);
  EXPECT_EQ(db.GetMaxStrokeID(2), 2);
  EXPECT_EQ(db.GetMinStrokeID(-1), 1);
  EXPECT_EQ(db.GetMinStrokeID(2), 2);
  EXPECT_EQ(db.GetLayerOfStroke(2), 2);
  EXPECT_EQ(db.GetLayerOfStroke(9), -1);
  // Layer 1 holds strokes 1 and 3, so stepping between them skips stroke 2 on layer 2; 0 means
  // there is no neighbour in that direction.
  EXPECT_EQ(db.GetPrevStrokeOfLayer(3, 1), 1);
  EXPECT_EQ(db.GetPrevStrokeOfLayer(1, 1), 0);
  EXPECT_EQ(db.GetNextStrokeOfLayer(1, 1), 3);
  EXPECT_EQ(db.GetNextStrokeOfLayer(3, 1), 0);

  ASSERT_EQ(db.GetCellBounds(x0, y0, x1, y1, 1, 2), 0);
  EXPECT_EQ(std::tie(x0, y0, x1, y1), std::make_tuple(-2, 3, -2, 3));
  // With -1, -1 all four cells count: x spans -2 to 5 and y spans -1 to 7.
  ASSERT_EQ(db.GetCellBounds(x0, y0, x1, y1, -1, -1), 0);
  EXPECT_EQ(std::tie(x0, y0, x1, y1), std::make_tuple(-2, -1, 5, 7));
  ASSERT_EQ(db.GetStrokeBounds(3, x0, y0, x1, y1), 0);
  EXPECT_EQ(std::tie(x0, y0, x1, y1), std::make_tuple(0, 0, 1, 7));

  CellPixelsMap cells;
  // With true, each entry carries the cell's pixels; with false the same keys come back with null
  // pointers.
  ASSERT_EQ(db.GetStrokeInfo(3, true, cells), 0);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(*cells.begin()->second, docfix::cellPattern(3));
  cells.clear();
  ASSERT_EQ(db.GetStrokeInfo(3, false, cells), 0);
  EXPECT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells.begin()->second, nullptr);
}

TEST_F(DocumentCells, PictureMapsMoveBetweenStrokes) {
  store(1, 0, 0, 1, 1);
  store(1, 1, 0, 1, 2);
  store(2, 0, 0, 2, 3);  // another layer
  store(3, 0, 0, 1, 4);
  store(5, 2, 0, 1, 5);

  CellVersionMap atOne, atFive, back, same;
  ASSERT_EQ(db.GetNewestCells(1, atOne, 1), 0);
  EXPECT_EQ(listOf(atOne), (Versions{{0, 0, 1}, {1, 0, 1}}));
  // Going from stroke 1 to 5 on layer 1, (0,0) moves to stroke 3 and (2,0) arrives at 5; stroke 2
  // is on layer 2 and is ignored. Stepping back to 2 therefore gives the stroke-1 picture again.
  ASSERT_EQ(db.GetChangedCells(1, atOne, 5, atFive, 1), 0);
  EXPECT_EQ(listOf(atFive), (Versions{{0, 0, 3}, {1, 0, 1}, {2, 0, 5}}));
  ASSERT_EQ(db.GetChangedCells(5, atFive, 2, back, 1), 0);
  EXPECT_EQ(listOf(back), listOf(atOne));
  ASSERT_EQ(db.GetChangedCells(5, atFive, 5, same, 1), 0);
  EXPECT_EQ(listOf(same), listOf(atFive));

  CellVersionMap all;
  // With -1 every layer counts, so stroke 2 on layer 2 becomes the newest version at (0,0).
  ASSERT_EQ(db.GetNewestCells(2, all, -1), 0);
  EXPECT_EQ(listOf(all), (Versions{{0, 0, 2}, {1, 0, 1}}));
}

TEST_F(DocumentCells, FlatteningKeepsTheNewestVersionOfEachLayer) {
  store(1, 0, 0, 1, 1);
  store(2, 0, 0, 2, 2);
  store(3, 0, 0, 1, 3);
  store(4, 0, 0, 1, 4);
  // Only stroke 1 goes: stroke 2 is still the newest version on layer 2 and stays, even though it
  // lies below 3.
  ASSERT_EQ(db.DeleteBelowStrokes(3, -1), 0);
  CellPixelsMap left;
  // Every stroke's keys are gathered into one map; the return values for strokes that are gone are
  // not checked.
  for (int stroke : {1, 2, 3, 4}) db.GetStrokeInfo(stroke, false, left);
  std::vector<int> strokes;
  for (const auto& [key, pixels] : left) strokes.push_back(key.StrokeID);
  EXPECT_EQ(strokes, (std::vector<int>{2, 3, 4}));

  ASSERT_EQ(db.DeleteStrokesAbove(2), 0);
  EXPECT_EQ(db.GetMaxStrokeID(-1), 2);
}

TEST_F(DocumentCells, NewestCellsInARectangleAreSteppedUntilStopped) {
  store(1, 0, 0, 1, 1);
  store(2, 0, 0, 1, 2);
  store(2, 1, 0, 1, 3);
  store(3, 9, 9, 1, 4);  // outside
  sqlite3_stmt* query = db.QueryCellsInRect(5, 0, 0, 2, 2);
  ASSERT_NE(query, nullptr);
  std::vector<CELL_ITEM> cells;
  std::mutex mutex;
  std::atomic<int> stop{0};
  // The limit caps how many cells one call appends: the first call takes one, the second takes the
  // remaining one. (0,0) appears once, as stroke 2's newer bytes, and the cell at (9,9) lies
  // outside the rectangle.
  EXPECT_EQ(db.GetNextCellsInfo(query, cells, 1, mutex, stop), 1);
  EXPECT_EQ(db.GetNextCellsInfo(query, cells, 8, mutex, stop), 1);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(std::tie(cells[0].flag, cells[0].posX, cells[0].posY), std::make_tuple(2, 0, 0));
  EXPECT_EQ(cells[0].data, docfix::cellPattern(2));
  EXPECT_EQ(cells[1].data, docfix::cellPattern(3));
  db.FinishCellsQuery(query);

  query = db.QueryCellsInRect(5, 0, 0, 2, 2);
  stop = 1;
  // A raised stop flag makes the stepping return -1.
  EXPECT_EQ(db.GetNextCellsInfo(query, cells, 8, mutex, stop), -1);
  db.FinishCellsQuery(query);
}

TEST_F(DocumentCells, DamagedCellBlobsReadAsNoVersion) {
  store(1, 0, 0, 1, 1);
  // The queued cell is drained first so the raw inserts land after it; the inner block closes the
  // raw connection before `db` reads again.
  db.WaitQueuesEmpty();
  {
    docfix::RawDb raw(dir / "doc.skdb");
    raw.exec("INSERT INTO StrokesDataInfo VALUES(2, 0, 0, 1, x'0102')");
    raw.exec("INSERT INTO StrokesDataInfo VALUES(3, 1, 0, 1, NULL)");
  }
  CellBytes cell;
  EXPECT_EQ(db.GetCellInfoDirect(cell.data(), 0, 0, 2), -1);
  EXPECT_EQ(db.GetCellInfoDirect(cell.data(), 1, 0, 3), -1);
  // At stroke 5 the newest version of (0,0) is the damaged stroke-2 blob, and the read fails
  // rather than returning stroke 1's good bytes.
  EXPECT_EQ(db.GetCellInfo(cell.data(), 0, 0, 5, 1), -1);
  EXPECT_EQ(db.GetCellInfo(cell.data(), 0, 0, 1, 1), 0);
}

TEST_F(DocumentCells, CopyLayerCopiesTheCurrentPictureUnderANewStroke) {
  EXPECT_EQ(db.CopyLayer(1, 1), 0);
  addLayerRow(1);
  // The layer row now exists but holds no cells, so the copy is refused and nothing is queued.
  EXPECT_EQ(db.CopyLayer(1, 2), -1);  // no cells
  EXPECT_TRUE(db.IsQueueEmpty());

  store(1, 0, 0, 1, 1);
  store(2, 0, 0, 1, 2);
  store(2, 4, 4, 1, 3);
  store(3, 0, 0, 7, 4);  // another layer
  // Layer 1's newest cells, (0,0) from stroke 2 and (4,4), are stored on layer 2 under stroke 4,
  // one past the highest stroke 3; the cell on layer 7 is not copied.
  ASSERT_EQ(db.CopyLayer(1, 2), 0);
  EXPECT_EQ(db.GetLayerOfStroke(4), 2);
  EXPECT_EQ(read(4, 0, 0), docfix::cellPattern(2));
  EXPECT_EQ(read(4, 4, 4), docfix::cellPattern(3));

  db.SetLayerDeleted(1, 1);
  EXPECT_EQ(db.CopyLayer(1, 3), -1);
}

TEST_F(DocumentCells, PastedImageFillsNewCellsTopRowFirst) {
  std::vector<std::uint8_t> image(64 * 64 * 4);
  // The pattern i * 7 + 1 gives neighbouring bytes different values, so a shifted row or column
  // would not compare equal.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_EQ(db.PasteImageDataToLayer(0, 0, 1, image.data(), 64, 64, 1), 0);
  CellVersionMap cells;
  db.GetNewestCells(1, cells, 1);
  // A 64 × 64 image at (0,0) ends on x = 64 and y = 64, so the cells that start there are listed
  // too, and they hold no pixels.
  EXPECT_EQ(listOf(cells), (Versions{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}));
  const CellBytes first = read(1, 0, 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), first.begin()));
  const CellBytes empty{};
  EXPECT_EQ(read(1, 1, 0), empty);
  EXPECT_EQ(read(1, 0, 1), empty);
  EXPECT_EQ(read(1, 1, 1), empty);
}

TEST_F(DocumentCells, PasteAtNegativePositionsRoundsCellsDown) {
  // Ten pixels ending at x = 0: the cell column that starts there is included, empty.
  const std::uint8_t pixel[4] = {10, 20, 30, 255};
  std::vector<std::uint8_t> row;
  for (int i = 0; i < 10; ++i) row.insert(row.end(), pixel, pixel + 4);
  // x runs from -10 to 0, touching cells -1 and 0; y = -70 falls in cell -2 at row -70 + 128 = 58,
  // and x = -10 lands at column -10 + 64 = 54 of cell -1.
  ASSERT_EQ(db.PasteImageDataToLayer(-10, -70, 1, row.data(), 10, 1, 1), 0);
  CellVersionMap cells;
  db.GetNewestCells(1, cells, 1);
  EXPECT_EQ(listOf(cells), (Versions{{-1, -2, 1}, {0, -2, 1}}));
  const CellBytes cell = read(1, -1, -2);
  EXPECT_TRUE(std::equal(pixel, pixel + 4, pixelAt(cell, 54, 58)));
  EXPECT_TRUE(std::equal(pixel, pixel + 4, pixelAt(cell, 63, 58)));
  EXPECT_EQ(pixelAt(cell, 53, 58)[3], 0);
  EXPECT_EQ(read(1, 0, -2), CellBytes{});
}

TEST_F(DocumentCells, PasteOverExistingCellsReplacesTheFirstColumnAndLaysUnderTheRest) {
  CellBytes left{}, right{};
  const std::uint8_t halfRed[4] = {100, 0, 0, 128};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::copy(halfRed, halfRed + 4, left.data() + (y * 64 + x) * 4);
      std::copy(halfRed, halfRed + 4, right.data() + (y * 64 + x) * 4);
    }
  }
  db.AddCellToQueue(left.data(), 0, 0, 1, 1);
  db.AddCellToQueue(right.data(), 1, 0, 1, 1);

  // Eight pixels wide from x = 60: four in each cell. Column 2 of the image is transparent.
  std::vector<std::uint8_t> image(8 * 4);
  // The transparent pixel i = 5 lands at x = 65, which is pixel 1 of cell 1.
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t px[4] = {200, 50, 0, static_cast<std::uint8_t>(i == 5 ? 0 : 255)};
    std::copy(px, px + 4, image.begin() + i * 4);
  }
  ASSERT_EQ(db.PasteImageDataToLayer(60, 0, 1, image.data(), 8, 1, 2), 0);

  // In cell 0 the four opaque pixels 60 to 63 replace the half red; pixel 59 and row 1 keep it.
  const CellBytes first = read(2, 0, 0);
  EXPECT_TRUE(std::equal(halfRed, halfRed + 4, pixelAt(first, 59, 0)));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 4, pixelAt(first, 60, 0)));
  EXPECT_TRUE(std::equal(halfRed, halfRed + 4, pixelAt(first, 60, 1)));

  const CellBytes second = read(2, 1, 0);
  // k = 255 - 128: red 200 * 127 / 256 + 100, green 50 * 127 / 256, alpha opaque.
  const std::uint8_t under[4] = {199, 24, 0, 255};
  EXPECT_TRUE(std::equal(under, under + 4, pixelAt(second, 0, 0)));
  EXPECT_TRUE(std::equal(halfRed, halfRed + 4, pixelAt(second, 1, 0)));  // transparent pixel
  EXPECT_TRUE(std::equal(halfRed, halfRed + 4, pixelAt(second, 4, 0)));  // past the image
}

}  // namespace

// The paint layer: strokes through the brush engine into cells, the display texture and the
// document; imports, read-backs, clears and transforms.

#include <cmath>
#include <cstdio>
#include <fstream>

#include "CellBufferCache.h"
#include "LayerGLTest.h"

namespace {

using namespace layerfix;
using Pixel = std::array<std::uint8_t, 4>;

// Layer id of the layers and stored cells in this file; a few tests add to it to get a layer
// holding none of these cells.
constexpr int kLayer = 3;

Pixel cellPixel(const std::uint8_t* cell, int x, int y) {
  // Same layout as a stored cell: 64 pixels a row, four bytes a pixel, so pixel (x, y) starts at
  // byte 4 × (x + 64y).
  const std::uint8_t* p = cell + 4 * (x + 64 * y);
  return {p[0], p[1], p[2], p[3]};
}

// A width × height image whose pixel (c, r) (row 0 first in memory) holds (c, r, 7, 255).
std::vector<std::uint8_t> gradient(int width, int height) {
  // The size is computed in std::size_t so that width × height × 4 is not done in int.
  std::vector<std::uint8_t> image(std::size_t(width) * height * 4);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      std::uint8_t* p = &image[(std::size_t(r) * width + c) * 4];
      // Column and row are cut to a byte, so the pixel values name their place only below 256
      // pixels, as with the 100 × 100 image used here.
      p[0] = std::uint8_t(c);
      p[1] = std::uint8_t(r);
      p[2] = 7;
      p[3] = 255;
    }
  return image;
}

class PaintLayerTest : public LayerGL {
 protected:
  std::unique_ptr<CPaintLayer> makeLayer(bool active, int offsetX = 0, int offsetY = 0,
                                         int id = kLayer) {
    // The layer is 256 × 256 at (0, 0); the row's offsets and id come from the arguments, so a
    // test can move the layer or pick an id with no stored cells.
    return std::make_unique<CPaintLayer>(LayerRow(id, 0, active, offsetX, offsetY), 0, 0, 256,
                                         256, &db, nullptr, nullptr);
  }
};

TEST_F(PaintLayerTest, ImportWritesCellsBottomUpAndReadsBack) {
  CDisplayTexture display(256, 256);
  display.Clear(0, 0, 0, 0);
  auto layer = makeLayer(true);
  const auto image = gradient(100, 100);
  // The 100 × 100 image covers layer cells (0, 0) to (1, 1), stored under stroke 1.
  ASSERT_EQ(layer->ImportImageData(&display, image.data(), 100, 100, 0, 0, 1), 0);
  db.WaitQueuesEmpty();

  CellVersionMap map;
  db.GetNewestCells(1, map, kLayer);
  std::vector<std::pair<int, int>> cells;
  for (const auto& [pos, stroke] : map) cells.emplace_back(pos.posX, pos.posY);
  // The cells come out in the map's order: y first, then x.
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  // Image row 0 is layer row 99: row 35 of cells (0, 1) and (1, 1).
  CellBytes stored{};
  // Image row 0 is layer row 99, which is row 99 − 64 = 35 of cell row 1; pixel 3 of cell (1, 1)
  // is column 67, so it holds (67, 0, 7, 255).
  ASSERT_EQ(db.GetCellInfoDirect(stored.data(), 1, 1, 1), 0);
  EXPECT_EQ(cellPixel(stored.data(), 3, 35), (Pixel{67, 0, 7, 255}));
  // Row 36 of that cell is layer row 100, past the image, so it stays transparent.
  EXPECT_EQ(cellPixel(stored.data(), 3, 36), (Pixel{0, 0, 0, 0}));
  ASSERT_EQ(db.GetCellInfoDirect(stored.data(), 0, 0, 1), 0);
  // Row 0 of cell (0, 0) is layer row 0, which holds image row 99.
  EXPECT_EQ(cellPixel(stored.data(), 5, 0), (Pixel{5, 99, 7, 255}));
  EXPECT_EQ(Picture(display).at(5, 99), (Pixel{5, 0, 7, 255}));

  std::vector<std::uint8_t> back(image.size(), 0);
  // The read-back gives the image back in its own row order, so the bottom-up store is undone on
  // the way out.
  ASSERT_EQ(layer->CopyToContinuousMemory(0, 0, 100, 100, back.data()), 0);
  EXPECT_EQ(back, image);

  // A rectangle over no stored cell leaves the caller's bytes.
  std::vector<std::uint8_t> untouched(64 * 64 * 4, 0xAB);
  // The rectangle at (-300, -300) covers no stored cell, yet the call still returns 0.
  ASSERT_EQ(layer->CopyToContinuousMemory(-300, -300, 64, 64, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(64 * 64 * 4, 0xAB));
}

TEST_F(PaintLayerTest, ImportOverExistingCellsComposites) {
  struct Case {
    Pixel existing, imported, expected;
  };
  // Each case paints one cell a solid existing colour, then imports a single pixel over it; the
  // zero-alpha case shows that a fully transparent pixel leaves the cell as it was.
  const Case cases[] = {
      {{10, 20, 30, 255}, {255, 0, 0, 128}, {255, 0, 0, 255}},
      {{0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 129}},
      {{10, 20, 30, 255}, {99, 99, 99, 0}, {10, 20, 30, 255}},
      {{100, 50, 0, 128}, {0, 0, 100, 128}, {49, 24, 100, 192}},
  };
  auto layer = makeLayer(true);
  int x = 0;
  for (const Case& c : cases) {
    // The colour is packed as R << 24 | G << 16 | B << 8 | A; {10, 20, 30, 255} becomes
    // 0x0A141EFF.
    layer->SetCellsColor(nullptr, x, 0, (std::uint32_t(c.existing[0]) << 24) |
                                            (std::uint32_t(c.existing[1]) << 16) |
                                            (std::uint32_t(c.existing[2]) << 8) | c.existing[3],
                         1, 1);
    const std::vector<std::uint8_t> image(c.imported.begin(), c.imported.end());
    // The pixel lands at layer (64x + 3, 4), pixel (3, 4) of cell (x, 0), under stroke 2, so each
    // case gets its own cell.
    layer->ImportImageData(nullptr, image.data(), 1, 1, 64 * x + 3, 4, 2);
    EXPECT_EQ(cellPixel(layer->GetCellBuffer(x, 0, 1), 3, 4), c.expected) << "case " << x;
    // The neighbouring pixel keeps the existing colour, so the import changed only the pixel it
    // covered.
    EXPECT_EQ(cellPixel(layer->GetCellBuffer(x, 0, 1), 4, 4), c.existing) << "case " << x;
    ++x;
  }
}

// Clears and imports on a layer whose cache never moved with a begin-stroke still hold after
// the cache is dropped and refilled from the file.
TEST_F(PaintLayerTest, InactiveLayerClearAndImportSurviveClearCache) {
  // Cell (0, 0) is stored under stroke 1 for the cleared layer to remove.
  storeCell(1, 0, 0, SolidCell({9, 9, 9, 255}), kLayer);
  db.WaitQueuesEmpty();
  auto cleared = makeLayer(false);
  ASSERT_EQ(cleared->Clear(nullptr, 5), 0);
  auto imported = makeLayer(false, 0, 0, kLayer + 1);
  const std::vector<std::uint8_t> pixel{1, 2, 3, 255};
  // Layer pixel (70, 0) is pixel (6, 0) of cell (1, 0), imported under stroke 6 on a separate
  // layer id.
  ASSERT_EQ(imported->ImportImageData(nullptr, pixel.data(), 1, 1, 70, 0, 6), 0);
  db.WaitQueuesEmpty();

  for (CPaintLayer* layer : {cleared.get(), imported.get()}) {
    // Dropping the cache makes the read-back come from what was stored, not from cells already
    // held in memory.
    layer->GetCache()->ClearCache(false, 0);
    std::vector<std::uint8_t> back(4, 0xEE);
    layer->CopyToContinuousMemory(layer == cleared.get() ? 0 : 70, 0, 1, 1, back.data());
    EXPECT_EQ(back, (layer == cleared.get() ? std::vector<std::uint8_t>{0, 0, 0, 0} : pixel));
  }
  // A layer id with no stored cells gets -1 from Clear.
  EXPECT_EQ(makeLayer(false, 0, 0, kLayer + 5)->Clear(nullptr, 7), -1);
}

TEST_F(PaintLayerTest, IdentityTransformMovesCellsByTheOffset) {
  storeCell(1, 0, 0, SolidCell({1, 2, 3, 255}), kLayer);
  db.WaitQueuesEmpty();
  // An offset of (64, -128) is one cell right and two cells down in cell units.
  auto layer = makeLayer(true, 64, -128);
  // The identity transform bakes the offset into the cells: cell (0, 0) moves to (64 / 64, -128 /
  // 64) = (1, -2), stored under stroke 2.
  ASSERT_EQ(layer->ApplyTransform(nullptr, AffineIdentity(), 2), 0);
  // Both values start at 9, so the check shows GetOffset wrote both of them.
  int ox = 9, oy = 9;
  layer->GetOffset(&ox, &oy);
  EXPECT_EQ(std::make_pair(ox, oy), std::make_pair(0, 0));
  db.WaitQueuesEmpty();
  CellVersionMap map;
  layer->GetCache()->GetCellStrokeMap(map);
  ASSERT_TRUE(map.count(STROKE_POSXY{1, -2}));
  EXPECT_EQ(cellPixel(layer->GetCellBuffer(1, -2, 1), 0, 0), (Pixel{1, 2, 3, 255}));
  EXPECT_EQ(cellPixel(layer->GetCellBuffer(1, -2, 1), 63, 63), (Pixel{1, 2, 3, 255}));
  EXPECT_EQ(cellPixel(layer->GetCellBuffer(0, 0, 1), 0, 0), (Pixel{0, 0, 0, 0}));
  std::vector<sk_layer_info> rows;
  // The layer row in the document also holds offset (0, 0), not just the object in memory.
  db.ReadLayerInfo(kLayer, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::make_pair(rows[0].nOffsetX, rows[0].nOffsetY), std::make_pair(0, 0));
}

TEST_F(PaintLayerTest, SingularTransformIsRefused) {
  storeCell(1, 0, 0, SolidCell({1, 2, 3, 255}), kLayer);
  db.WaitQueuesEmpty();
  auto layer = makeLayer(true, 10, 0);
  const std::uint8_t* before = layer->GetCellBuffer(0, 0, 1);
  // Each matrix is refused: the first has determinant 1 × 4 − 2 × 2 = 0, the second is all zeros,
  // and the third has a NaN translation.
  for (AFFINE_TRANSFORM t : {AffineMake(1, 2, 2, 4, 0, 0), AffineMake(0, 0, 0, 0, 5, 5),
                             AffineMake(1, 0, 0, 1, NAN, 0)}) {
    EXPECT_EQ(layer->ApplyTransform(nullptr, t, 2), -1);
  }
  int ox = 0, oy = 0;
  layer->GetOffset(&ox, &oy);
  EXPECT_EQ(ox, 10);
  // After the refusals the offset, the cell buffer's address and its pixels are unchanged, and no
  // stroke above 1 was added.
  EXPECT_EQ(layer->GetCellBuffer(0, 0, 1), before);
  EXPECT_EQ(cellPixel(before, 5, 5), (Pixel{1, 2, 3, 255}));
  EXPECT_EQ(db.GetMaxStrokeID(kLayer), 1);
}

TEST_F(PaintLayerTest, BoundRectAndViewCentre) {
  auto layer = makeLayer(true, 30, 40);
  // With no stored cells the bound rect is one 64-pixel cell placed at the offset (30, 40).
  EXPECT_EQ(layer->GetBoundRect(), (LayerRect{30, 40, 64, 64}));
  storeCell(1, -1, 2, SolidCell({1, 1, 1, 1}), kLayer);
  storeCell(1, 3, 0, SolidCell({1, 1, 1, 1}), kLayer);
  db.WaitQueuesEmpty();
  // Cells (-1, 2) and (3, 0) span five columns (-1 to 3) and three rows (0 to 2), shifted by the
  // offset: x = -64 + 30, width 320, height 192.
  EXPECT_EQ(layer->GetBoundRect(), (LayerRect{-64 + 30, 40, 5 * 64, 3 * 64}));
  layer->SetBounds(1, 2, 3, 4);
  // SetBounds takes layer coordinates, and the offset is added: (1 + 30, 2 + 40).
  EXPECT_EQ(layer->GetBoundRect(), (LayerRect{31, 42, 3, 4}));

  // Cells fetched around the old centre come out farthest first from the new one.
  CR_ProvideTile(layer->GetCache(), 0, 0, 1);
  // Cell 20 spans pixels 1280 to 1343, so it is far from a view centred on 0 and contains the
  // centre 1300 of the second view, which puts cell 0 first.
  CR_ProvideTile(layer->GetCache(), 20, 20, 1);
  layer->SetViewRect(-1024, -1024, 2048, 2048);
  EXPECT_EQ(layer->GetCache()->GetCachedCells().front().posX, 20);
  layer->SetViewRect(1000, 1000, 600, 600);
  EXPECT_EQ(layer->GetCache()->GetCachedCells().front().posX, 0);
}

TEST_F(PaintLayerTest, DeactivatingEmptiesTheCache) {
  auto layer = makeLayer(true);
  CR_ProvideTile(layer->GetCache(), 0, 0, 1);
  layer->SetActive(1);
  EXPECT_FALSE(layer->GetCache()->GetCachedCells().empty());
  // Going from active to inactive empties the cache.
  layer->SetActive(0);
  EXPECT_TRUE(layer->GetCache()->GetCachedCells().empty());
  CR_ProvideTile(layer->GetCache(), 0, 0, 1);
  // A layer that is already inactive keeps cells provided afterwards, so only a change from active
  // empties the cache.
  layer->SetActive(0);
  EXPECT_FALSE(layer->GetCache()->GetCachedCells().empty());
}

}  // namespace

namespace {

TEST_F(PaintLayerTest, StrokeEntersTheEngineInLayerSpace) {
  TestBrush brush(dir, 10, "dabs_per_second 200\n");  // dabs without moving
  ASSERT_NE(brush.get(), nullptr);
  CDisplayTexture display(256, 256);
  // At offset (100, 50), canvas point (164, 114) is layer pixel (64, 64), the corner shared by
  // four cells.
  auto layer = makeLayer(true, 100, 50);
  layer->SetStrokeID(1);
  DirtyCellMap dirty;
  // The three intervals are the ones these tests use for a stroke's first point, a following point
  // and its end.
  for (float interval : {10.0f, 0.02f, -1.0f})
    layer->StrokeTo(&display, brush.get(), 0x0000ff, 164, 114, 1.0f, interval, &dirty);
  EXPECT_TRUE(dirty.count(STROKE_POS{1, 1, 1}));
  for (const auto& [pos, unused] : dirty) {
    EXPECT_EQ(pos.StrokeID, 1);
    // Every dirty cell is under stroke 1 and within cells 0 to 1 each way, so the dab was placed
    // in layer space, not canvas space.
    EXPECT_TRUE(pos.posX >= 0 && pos.posX <= 1 && pos.posY >= 0 && pos.posY <= 1);
  }
  // The dab is centred on layer pixel (64, 64).
  EXPECT_GT(cellPixel(layer->GetCellBuffer(1, 1, 1), 0, 0)[3], 0);
  EXPECT_GT(cellPixel(layer->GetCellBuffer(0, 0, 1), 63, 63)[3], 0);
  // Pixel (20, 0) of cell (1, 1) is layer (84, 64) and pixel (43, 63) of cell (0, 0) is layer (43,
  // 63), 20 and 21 pixels from the dab centre, both still empty.
  EXPECT_EQ(cellPixel(layer->GetCellBuffer(1, 1, 1), 20, 0)[3], 0);
  EXPECT_EQ(cellPixel(layer->GetCellBuffer(0, 0, 1), 43, 63)[3], 0);
}

TEST_F(PaintLayerTest, StrokeEndDrawsTheHeldBackPointIntoDisplayAndFile) {
  TestBrush brush(dir, 4);
  CDisplayTexture display(256, 256);
  display.Clear(0, 0, 0, 0);
  auto layer = makeLayer(true);
  layer->SetStrokeID(7);
  DirtyCellMap dirty;
  layer->StrokeTo(&display, brush.get(), 0xff0000, 20, 100, 1.0f, 10.0f, &dirty);
  layer->StrokeTo(&display, brush.get(), 0xff0000, 60, 100, 1.0f, 0.02f, &dirty);
  layer->StrokeTo(&display, brush.get(), 0xff0000, 100, 100, 1.0f, 0.02f, &dirty);
  // The last call repeats the point at (100, 100) with interval -1, which ends the stroke.
  layer->StrokeTo(&display, brush.get(), 0xff0000, 100, 100, 1.0f, -1.0f, &dirty);
  layer->ResetStrokeDirty();

  const Pixel shown = Picture(display).at(100, 100);
  EXPECT_GT(shown[3], 200);
  EXPECT_GT(shown[2], 200);  // blue: red sits in the colour's low byte
  EXPECT_EQ(shown[0], 0);
  // The write queue is emptied so the direct read finds the stroke's cell in the file.
  db.WaitQueuesEmpty();
  CellBytes stored{};
  ASSERT_EQ(db.GetCellInfoDirect(stored.data(), 1, 1, 7), 0);
  // Layer point (100, 100) is pixel (36, 36) of cell (1, 1); the stored pixel must match what the
  // display shows.
  EXPECT_EQ(cellPixel(stored.data(), 100 - 64, 100 - 64), shown);
}

}  // namespace

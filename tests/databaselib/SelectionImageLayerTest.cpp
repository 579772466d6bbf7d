// The selection layer's shading and whole-load drawing, and the image layer's whole-image texture.

#include <algorithm>
#include <cstring>

#include "CellBufferCache.h"
#include "DocumentTestFiles.h"
#include "ImageLayer.h"
#include "LayerGLTest.h"
#include "SelectionLayer.h"

namespace {

using namespace layerfix;
using Pixel = std::array<std::uint8_t, 4>;

// makeSelection builds the selection layer with its events recorded into events, and a view rect
// equal to the whole layer so every stored cell falls inside it.
class SelectionLayerTest : public LayerGL {
 protected:
  std::unique_ptr<CSelectionLayer> makeSelection(int w, int h) {
    auto layer = std::make_unique<CSelectionLayer>(LayerRow(kSelectionLayerID, 3, false), 0, 0, w,
                                                   h, &db, &EventLog::Record, &events);
    layer->SetViewRect(0, 0, w, h);
    return layer;
  }
};

TEST_F(SelectionLayerTest, LargeLoadIsDrawnOnlyAtItsEnd) {
  // 400 cells at (i % 20, i / 20) fill a 20 × 20 grid of 64-pixel cells, which matches the 1280 ×
  // 1280 display.
  for (int i = 0; i < 400; ++i) storeCell(1, i % 20, i / 20, SolidCell({0, 0, 50, 60}), kSelectionLayerID);
  db.WaitQueuesEmpty();
  CDisplayTexture display(20 * 64, 20 * 64);
  display.Clear(0, 0, 0, 0);
  auto selection = makeSelection(20 * 64, 20 * 64);
  selection->StartRefresh();
  int result = 0;
  // On every poll that is still loading, pixel (5,5) must stay transparent, so the cells are drawn
  // only on the final poll, which returns kLayerLoadApplied.
  ASSERT_TRUE(WaitFor([&] {
    result = selection->UpdateInfoToTexture(&display);
    if (result == kLayerStateLoading) {
      EXPECT_EQ(Picture(display).at(5, 5), (Pixel{0, 0, 0, 0}));
    }
    return result != kLayerStateLoading;
  }));
  EXPECT_EQ(result, kLayerLoadApplied);
  EXPECT_TRUE(selection->HasContent());
  const Picture picture(display);
  EXPECT_EQ(picture.at(5, 5), (Pixel{0, 0, 50, 60}));
  // The last cell at (19,19) is drawn too, which shows the whole load was applied at once.
  EXPECT_EQ(picture.at(19 * 64 + 5, 19 * 64 + 5), (Pixel{0, 0, 50, 60}));
}

// Rows 0–31 of cell (0,0) are filled and one faint pixel sits at (1,40). Stored pixels come back
// as they are, while zero pixels of the stored cell and pixels of cells 1 and 2, which hold
// nothing, all get the same shade {0,0,0,129}.
TEST_F(SelectionLayerTest, ShadesEmptyPixelsAndMissingCellsOfTheRange) {
  CellBytes cell{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) std::memcpy(cell.data() + 4 * (x + 64 * y), "\x28\x00\x00\x28", 4);
  std::memcpy(cell.data() + 4 * (1 + 64 * 40), "\x00\x00\x00\x01", 4);
  storeCell(1, 0, 0, cell, kSelectionLayerID);
  db.WaitQueuesEmpty();
  // A 100 × 100 view spans cells 0 to 2 each way.
  CDisplayTexture display(100, 100);
  display.Clear(0, 0, 0, 0);
  auto selection = makeSelection(100, 100);
  selection->StartRefresh();
  ASSERT_EQ(PollUntilLoaded(*selection, &display), kLayerLoadApplied);
  const Picture picture(display);
  EXPECT_EQ(picture.at(10, 10), (Pixel{40, 0, 0, 40}));
  EXPECT_EQ(picture.at(1, 40), (Pixel{0, 0, 0, 1}));
  // (10,50) is a zero row of the stored cell; the other three points lie in cells with nothing
  // stored.
  for (auto [x, y] : {std::pair{10, 50}, {80, 10}, {10, 80}, {99, 99}})
    EXPECT_EQ(picture.at(x, y), (Pixel{0, 0, 0, 129})) << x << "," << y;
}

TEST_F(SelectionLayerTest, EmptySelectionDrawsNothing) {
  EXPECT_EQ(makeSelection(64, 64)->Clear(nullptr, 1), -1);
  storeCell(1, 0, 0, CellBytes{}, kSelectionLayerID);
  db.WaitQueuesEmpty();
  CDisplayTexture display(64, 64);
  display.Clear(0, 0, 0, 0);
  auto selection = makeSelection(64, 64);
  selection->StartRefresh();
  ASSERT_EQ(PollUntilLoaded(*selection, &display), kLayerLoadApplied);
  EXPECT_FALSE(selection->HasContent());
  EXPECT_EQ(Picture(display).at(3, 3), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(selection->Clear(nullptr, 2), 0);
}

class ImageLayerTest : public LayerGL {
 protected:
  // The row's nLeft, nTop, nWidth and nHeight give the image bounds; layer id 5 has no event
  // recorder.
  std::unique_ptr<CImageLayer> makeImageLayer(int left, int top, int width, int height) {
    sk_layer_info row = LayerRow(5, 2, true);
    row.nLeft = left;
    row.nTop = top;
    row.nWidth = width;
    row.nHeight = height;
    return std::make_unique<CImageLayer>(row, 0, 0, 256, 256, &db, nullptr, nullptr);
  }
};

TEST_F(ImageLayerTest, HideReleasesShowRebuildsFromTheCells) {
  std::vector<std::uint8_t> image(100 * 70 * 4);
  // A varied byte pattern so that a misplaced byte shows up in the memcmp; alpha is forced to 255
  // on the next line.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7 + i / 400);
  for (std::size_t i = 3; i < image.size(); i += 4) image[i] = 255;
  auto layer = makeImageLayer(0, 0, 100, 70);
  layer->ImportImageData(nullptr, image.data(), 100, 70, 0, 0, 1);
  ASSERT_EQ(layer->GetImage().GetWidth(), 100);

  // Hiding saves bVisible 0 to the layer's row and releases the picture.
  layer->SetVisible(0);
  std::vector<sk_layer_info> rows;
  db.ReadLayerInfo(5, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].bVisible, 0);
  EXPECT_TRUE(layer->GetImage().IsEmpty());

  layer->GetCache()->ClearCache(false, 0);
  layer->SetVisible(1);
  ASSERT_EQ(layer->GetImage().GetWidth(), 100);
  EXPECT_EQ(std::memcmp(layer->GetImage().GetPixels(), image.data(), image.size()), 0);
}

TEST_F(ImageLayerTest, ClearEmptiesThePictureWithTheCells) {
  const std::vector<std::uint8_t> image(64 * 32 * 4, 200);
  auto layer = makeImageLayer(0, 0, 64, 32);
  // After the import, Clear keeps the picture at 64 wide but zeroes every byte.
  EXPECT_EQ(layer->Clear(nullptr, 1), -1);  // nothing stored yet
  layer->ImportImageData(nullptr, image.data(), 64, 32, 0, 0, 1);
  ASSERT_EQ(layer->Clear(nullptr, 2), 0);
  const CCRImage& picture = layer->GetImage();
  ASSERT_EQ(picture.GetWidth(), 64);
  EXPECT_TRUE(std::all_of(picture.GetPixels(), picture.GetPixels() + 64 * 32 * 4,
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ImageLayerTest, NarrowBoundsTakeTheirColumnsOfTheCell) {
  const CellBytes cell = docfix::cellPattern(77);
  storeCell(1, 0, 0, cell, 5);
  db.WaitQueuesEmpty();
  // With bounds left 10 and width 40, image pixel (r,c) is cell pixel (10+c, 63−r); image rows run
  // opposite to cell rows. For example, r 0, c 0 reads cell byte 4·(10 + 64·63).
  auto layer = makeImageLayer(10, 0, 40, 64);
  const CCRImage& image = layer->GetImage();
  ASSERT_EQ(image.GetWidth(), 40);
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 40; ++c) {
      ASSERT_EQ(std::memcmp(image.GetPixels() + 4 * (r * 40 + c),
                            cell.data() + 4 * (10 + c + 64 * (63 - r)), 4), 0)
          << r << "," << c;
    }
  }
  EXPECT_EQ(layer->GetBoundRect(), (LayerRect{10, 0, 40, 64}));
}

TEST_F(ImageLayerTest, FirstPollAfterStartRefreshDrawsTheImage) {
  CDisplayTexture display(256, 256);
  display.Clear(0, 0, 0, 0);
  auto layer = makeImageLayer(0, 0, 2, 2);
  const std::vector<std::uint8_t> image{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  layer->ImportImageData(nullptr, image.data(), 2, 2, 0, 0, 1);
  layer->SetOffset(20, 30);
  layer->SetViewRect(0, 0, 256, 256);
  EXPECT_EQ(layer->GetState(), kLayerStateReset);
  layer->StartRefresh();
  // No loader thread is started, so the first poll applies the image and the second returns -1.
  EXPECT_FALSE(layer->LoaderJoinable());
  EXPECT_EQ(layer->UpdateInfoToTexture(&display), kLayerLoadApplied);
  EXPECT_EQ(layer->UpdateInfoToTexture(&display), -1);
  const Picture picture(display);
  EXPECT_EQ(picture.at(20, 31), (Pixel{1, 2, 3, 255}));  // image row 0 is the bottom
  // At offset (20,30), image row 1, whose column 1 is the last four bytes, lands at y 30, and row
  // 0 lands at y 31.
  EXPECT_EQ(picture.at(21, 30), (Pixel{10, 11, 12, 255}));
}

TEST_F(ImageLayerTest, DamagedBoundsLeaveTheImageEmpty) {
  // A negative width and a 70000-square size both leave the picture empty.
  for (auto [w, h] : {std::pair{-5, 10}, {70000, 70000}}) {
    auto layer = makeImageLayer(0, 0, w, h);
    EXPECT_TRUE(layer->GetImage().IsEmpty()) << w << "x" << h;
  }
}

}  // namespace

namespace {

// A selection cell whose columns carry alpha 1 (weight 1), 100 (weight 57/255) and 200
// (weight 0) masks a stroke of a linked paint layer; an unlinked twin shows the stroke unmasked.
TEST_F(SelectionLayerTest, StrokesOfALinkedLayerAreMaskedByTheWeights) {
  CellBytes selCell{};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) selCell[4 * (x + 64 * y) + 3] = x < 21 ? 1 : x < 43 ? 100 : 200;
  storeCell(1, 0, 0, selCell, kSelectionLayerID);
  db.WaitQueuesEmpty();
  CDisplayTexture display(64, 64);
  auto selection = makeSelection(64, 64);
  selection->StartRefresh();
  ASSERT_EQ(PollUntilLoaded(*selection, &display), kLayerLoadApplied);
  ASSERT_TRUE(selection->MasksStrokes());

  // Two brushes with the same settings, so the two layers' strokes do not share brush state.
  TestBrush brushA(dir, 30, "dabs_per_second 200\n"), brushB(dir, 30, "dabs_per_second 200\n");
  CPaintLayer masked(LayerRow(6, 0, true), 0, 0, 64, 64, &db, nullptr, nullptr);
  CPaintLayer plain(LayerRow(7, 0, true), 0, 0, 64, 64, &db, nullptr, nullptr);
  // Only masked is linked to the selection; plain paints the same stroke without a mask.
  masked.SetSelectionLayer(selection.get());
  for (auto [layer, brush] : {std::pair{&masked, brushA.get()}, {&plain, brushB.get()}}) {
    layer->SetStrokeID(2);
    // Three StrokeTo calls at the same point (32,32) with intervals 10, 0.02 and −1.
    for (float interval : {10.0f, 0.02f, -1.0f})
      layer->StrokeTo(&display, brush, 0xffffff, 32, 32, 1.0f, interval, nullptr);
  }
  const std::uint8_t* m = masked.GetCellBuffer(0, 0, 1);
  const std::uint8_t* p = plain.GetCellBuffer(0, 0, 1);
  // Alpha is sampled on row 32, at one column in each band.
  for (int x : {10, 32, 55}) {
    const int i = 4 * (x + 64 * 32) + 3;
    ASSERT_GT(p[i], 100) << x;
    // Band 0 must match the unmasked alpha exactly, band 1 must lie strictly between 0 and it, and
    // band 2 must be zero; so the weight falls as selection alpha rises.
    const int expectedRange[3][2] = {{p[i], p[i]}, {1, p[i] - 1}, {0, 0}};
    const int band = x < 21 ? 0 : x < 43 ? 1 : 2;
    EXPECT_GE(m[i], expectedRange[band][0]) << x;
    EXPECT_LE(m[i], expectedRange[band][1]) << x;
  }
}

}  // namespace

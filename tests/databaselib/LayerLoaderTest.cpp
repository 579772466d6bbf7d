// A paint layer's loader: batches handed to the drawing thread, the events around them, stops,
// and what the display texture shows once a load is drawn.

#include <atomic>

#include "CellBufferCache.h"
#include "DocumentTestFiles.h"
#include "LayerGLTest.h"

namespace {

using namespace layerfix;
using Events = std::vector<std::tuple<int, int, bool>>;

// Layer id shared by the cells storeGrid writes and the row makeLayer builds, so every layer in
// these tests loads the cells the test stored.
constexpr int kLayer = 2;

// A recognisable opaque colour per cell.
CellBytes cellFor(int x, int y) {
  // Red is 10 + x and green 10 + y, so on the 30 × 20 grid the channels stay within a byte and no
  // two cells share a colour; cell (3, 2), for example, is (13, 12, 200, 255).
  return SolidCell({static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(10 + y), 200, 255});
}

class LayerLoader : public LayerGL {
 protected:
  // count cells in rows of 30, starting at cell (0, 0), stored under stroke 1.
  void storeGrid(int count) {
    // Cell i goes to column i % 30 and row i / 30; i = 255 lands at (15, 8), and 600 cells fill
    // all 20 rows.
    for (int i = 0; i < count; ++i) storeCell(1, i % 30, i / 30, cellFor(i % 30, i / 30), kLayer);
    // Waiting for the write queues means a loader started afterwards reads every stored cell, not
    // just those already written.
    db.WaitQueuesEmpty();
  }
  // The layer reports to the fixture's events log through EventLog::Record; stroke is handed on
  // unchanged, -1 when not given.
  std::unique_ptr<CPaintLayer> makeLayer(bool active, int w, int h, int stroke = -1) {
    return std::make_unique<CPaintLayer>(LayerRow(kLayer, 0, active), 0, 0, w, h, &db,
                                         &EventLog::Record, &events, stroke);
  }
};

// Each case lists, in order, the events its load must log: one {0, 2, false} for 255 cells and two
// for 600, with {0, 100, false} and then {2, 2, true} closing every load, even an empty one.
TEST_F(LayerLoader, BatchesOfTwoHundredFiftySixAndTheirEvents) {
  struct Case {
    int cells;
    Events expected;
  };
  const Case cases[] = {
      {0, {{0, 100, false}, {2, 2, true}}},
      {255, {{0, 2, false}, {0, 100, false}, {2, 2, true}}},
      {600, {{0, 2, false}, {0, 2, false}, {0, 100, false}, {2, 2, true}}},
  };
  for (const Case& c : cases) {
    storeGrid(c.cells);
    layerfix::EventLog log;
    // The display is 30 × 64 by 20 × 64 pixels, the exact size of the stored grid.
    CDisplayTexture display(30 * 64, 20 * 64);
    // A transparent start lets the check below tell an undrawn cell by its alpha of 0.
    display.Clear(0, 0, 0, 0);
    CPaintLayer layer(LayerRow(kLayer, 0, true), 0, 0, 30 * 64, 20 * 64, &db, &EventLog::Record,
                      &log);
    layer.SetViewRect(0, 0, 30 * 64, 20 * 64);
    layer.StartRefresh();
    // Drain only when the loader says so, as the canvas's frame would find it.
    int fives = 0, result = 0;
    // Each round waits for a new event before calling UpdateInfoToTexture, and the loop ends on
    // the first kLayerLoadApplied; the ASSERT stops the test if the loader goes quiet first.
    for (std::size_t heard = 0; result != kLayerLoadApplied;) {
      ASSERT_TRUE(WaitFor([&] { return log.events().size() > heard; })) << c.cells;
      heard = log.events().size();
      result = layer.UpdateInfoToTexture(&display);
      fives += result == kLayerLoadApplied;
    }
    // Once the load has been applied there is nothing left to draw, and the call returns -1.
    EXPECT_EQ(layer.UpdateInfoToTexture(&display), -1);
    EXPECT_EQ(fives, 1);
    EXPECT_EQ(layer.GetState(), kLayerStateDone);
    // The loader is stopped before the log is compared, so the comparison sees the log after the
    // loader has ended.
    layer.StopLoader();
    EXPECT_EQ(log.events(), c.expected) << c.cells << " cells";

    const Picture picture(display);
    for (int i = 0; i < c.cells; ++i) {
      const int x = i % 30, y = i / 30;
      // Each cell is checked at two opposite corners and one inner pixel, found in the texture at
      // (64x + px, 64y + py).
      for (auto [px, py] : {std::pair{0, 0}, {63, 63}, {20, 41}}) {
        ASSERT_EQ(picture.at(64 * x + px, 64 * y + py),
                  (std::array<std::uint8_t, 4>{std::uint8_t(10 + x), std::uint8_t(10 + y), 200, 255}))
            << "cell " << x << "," << y;
      }
    }
    // Cell (29, 19) is i = 19 × 30 + 29 = 599, the last of 600; with fewer cells it was never
    // stored and keeps the alpha of 0 from Clear.
    if (c.cells < 600) {
      EXPECT_EQ(picture.at(64 * 29 + 5, 64 * 19 + 5)[3], 0);
    }
    // Strokes above 0 are deleted so the next case stores its grid into an empty layer.
    db.DeleteStrokesAbove(0);
  }
}

TEST_F(LayerLoader, StopDuringTheDrainWaitLeavesStateResetThenDone) {
  storeGrid(300);
  auto layer = makeLayer(true, 30 * 64, 20 * 64);
  layer->SetViewRect(0, 0, 30 * 64, 20 * 64);
  layer->StartRefresh();
  // 300 cells give the loader at least one {0, 2} event; the stop is asked for only after it
  // appears.
  ASSERT_TRUE(WaitFor([&] { return events.has(0, 2); }));
  layer->RequestStopLoader();
  ASSERT_TRUE(WaitFor([&] { return layer->GetState() == kLayerStateReset; }));
  layer->StopLoader();
  EXPECT_EQ(layer->GetState(), kLayerStateDone);
  EXPECT_FALSE(layer->LoaderJoinable());
  // A stopped load never reaches its {0, 100} event, and nothing is left for UpdateInfoToTexture.
  EXPECT_FALSE(events.has(0, 100));
  EXPECT_EQ(layer->UpdateInfoToTexture(nullptr), -1);
}

TEST_F(LayerLoader, OnlyAnActiveLayerKeepsTheLoadedCells) {
  storeGrid(40);
  for (bool active : {false, true}) {
    CDisplayTexture display(256, 256);
    auto layer = makeLayer(active, 256, 256);
    layer->SetViewRect(0, 0, 256, 256);
    layer->StartRefresh();
    ASSERT_EQ(PollUntilLoaded(*layer, &display), kLayerLoadApplied);
    layer->StopLoader();
    // The cache keeps cells only when the layer is active; an inactive layer ends up with an empty
    // cache after the same load.
    EXPECT_EQ(layer->GetCache()->GetCachedCells().empty(), !active) << "active " << active;
  }
}

TEST_F(LayerLoader, RestartDropsTheRunningLoad) {
  storeGrid(300);
  CDisplayTexture display(30 * 64, 20 * 64);
  auto layer = makeLayer(true, 30 * 64, 20 * 64);
  layer->SetViewRect(0, 0, 30 * 64, 20 * 64);
  layer->StartRefresh();
  ASSERT_TRUE(WaitFor([&] { return events.has(0, 2); }));
  // A second StartRefresh while the first load is running leaves the layer loading, and the
  // finished picture is complete.
  layer->StartRefresh();
  EXPECT_EQ(layer->GetState(), kLayerStateLoading);
  ASSERT_EQ(PollUntilLoaded(*layer, &display), kLayerLoadApplied);
  // Cell (29, 9) is i = 9 × 30 + 29 = 299, the last of the 300 stored cells, so the restarted load
  // drew the whole grid.
  EXPECT_EQ(Picture(display).at(64 * 29 + 1, 64 * 9 + 1),
            (std::array<std::uint8_t, 4>{10 + 29, 10 + 9, 200, 255}));
}

// The writer was killed while storing a stroke: a layer at the last drained stroke shows
// exactly the drained strokes. The child is forked before this process starts any thread.
TEST(LayerLoaderCrash, KilledWriterLoadsTheDrainedPicture) {
  test::TempDir dir;
  const auto path = dir / "crashed.skdb";
  // Each stroke and index gives a distinct seed; stroke 2, cell 5 gives 2005.
  auto seedOf = [](int stroke, int i) { return static_cast<std::uint32_t>(stroke * 1000 + i); };
  ASSERT_TRUE(docfix::childKilled([&] {
    CDatabase child(path.string());
    for (int stroke = 1; stroke <= 3; ++stroke)
      for (int i = 0; i < 12; ++i) {
        const auto cell = docfix::cellPattern(seedOf(stroke, i));
        // Stroke s puts cell i at ((i + s) % 4, i / 4), so each stroke covers all 12 places of the
        // 4 × 3 grid, shifted one column per stroke; i = 0 of stroke 3 is at (3, 0).
        child.AddCellToQueue(cell.data(), (i + stroke) % 4, i / 4, stroke, kLayer);
      }
    // Strokes 1 to 3 are fully written before the hook is set, so the kill can only land while
    // stroke 4 is being stored.
    child.WaitQueuesEmpty();
    std::atomic<int> passes{0};
    CDatabase::SetTestHook([&](std::string_view at) {
      // The child kills itself on the writer's second pass, part way through stroke 4's 2000
      // cells.
      if (at == CDatabase::kHookWriterPass && ++passes == 2) docfix::killSelf();
    });
    for (int i = 0; i < 2000; ++i) {
      const auto cell = docfix::cellPattern(seedOf(4, i));
      child.AddCellToQueue(cell.data(), i % 4, i / 4 % 3, 4, kLayer);
    }
    child.WaitQueuesEmpty();
  }));

  test::EglWindow window{64, 64};
  ASSERT_TRUE(window.ok()) << window.error();
  int token = 0;
  // The current canvas is set to the token's address; Unregister removes it again on every exit
  // from the test, ASSERT returns included.
  CSKContextInfo::GetInstance()->SetCurrentCanvas(&token);
  struct Unregister {
    int* token;
    ~Unregister() { CSKContextInfo::GetInstance()->RemoveCanvas(token); }
  } unregister{&token};
  CDatabase crashed(path.string());
  ASSERT_TRUE(crashed.IsOpen());
  CDisplayTexture display(4 * 64, 3 * 64);
  display.Clear(0, 0, 0, 0);
  // The layer is opened at stroke 3, the last stroke fully written before the kill, with no event
  // callback.
  CPaintLayer layer(LayerRow(kLayer, 0, true), 0, 0, 4 * 64, 3 * 64, &crashed, nullptr, nullptr, 3);
  layer.SetViewRect(0, 0, 4 * 64, 3 * 64);
  layer.StartRefresh();
  ASSERT_EQ(PollUntilLoaded(layer, &display), kLayerLoadApplied);

  std::map<std::pair<int, int>, CellBytes> expected;
  for (int stroke = 1; stroke <= 3; ++stroke)
    for (int i = 0; i < 12; ++i) expected[{(i + stroke) % 4, i / 4}] = docfix::cellPattern(seedOf(stroke, i));
  const Picture picture(display);
  for (const auto& [xy, cell] : expected) {
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Cell bytes are 64 × 64 RGBA pixels in rows, pixel (x, y) starting at byte 4 × (x + 64y).
        const std::uint8_t* p = cell.data() + 4 * (x + 64 * y);
        ASSERT_EQ(picture.at(64 * xy.first + x, 64 * xy.second + y),
                  (std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}))
            << "cell " << xy.first << "," << xy.second << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace

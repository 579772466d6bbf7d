// The faster paths of the document against the plain ones they replace, case by case: the same
// rows, the same pixels.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "CanvasFixture.h"
#include "CellBufferCache.h"
#include "Database.h"
#include "DocumentTestFiles.h"
#include "FastPathSame.h"
#include "LayerGLTest.h"
#include "PlayBackPaintCanvas.h"
#include "TempDir.h"

namespace {

using fastpathfix::pixelsOf;
using fastpathfix::rowsOf;

using Row = std::tuple<int, int, int, std::vector<std::uint8_t>>;  // stroke, posX, posY, bytes

Row rowOf(const CELL_ITEM& item) {
  return {item.flag, item.posX, item.posY, {item.data.begin(), item.data.end()}};
}

// The grouped query the cells of a view were read with before: every version of a position is
// grouped, the newest's blob taken along.
std::vector<Row> plainRows(CDatabase& db, int stroke, int x, int y, int w, int h, std::size_t limit) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.GetHandle(),
                               "SELECT MAX(StrokeID), posX,  posY, getData FROM StrokesDataInfo "
                               "WHERE StrokeID <= ? AND posX>= ? AND posX <= ? AND posY >= ? AND "
                               "posY <= ? group by posX, posY",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  const int values[] = {stroke, x, x + w, y, y + h};
  for (int i = 0; i < 5; ++i) sqlite3_bind_int(stmt, i + 1, values[i]);
  std::vector<Row> rows;
  std::size_t stepped = 0;
  while (stepped++ < limit && sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 3));
    if (!blob || sqlite3_column_bytes(stmt, 3) != kCellBytes) continue;
    rows.emplace_back(sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1),
                      sqlite3_column_int(stmt, 2), std::vector<std::uint8_t>(blob, blob + kCellBytes));
  }
  sqlite3_finalize(stmt);
  return rows;
}

struct QueryCase {
  const char* name;
  int versions;      // stored versions of each cell
  int firstX, firstY;
  int layers;        // cells alternate between this many layers
  int askStroke;     // the stroke the view is read at
  int x, y, w, h;    // the rectangle asked for, in cells
  int stopAfter;     // stop requested after this many cells (0: never)
};

TEST_F(FastPathSame, CellsOfAViewEqualTheGroupedQuery) {
  const QueryCase cases[] = {
      {"one version", 1, 0, 0, 1, 100, 0, 0, 6, 6, 0},
      {"three versions", 3, 0, 0, 1, 100, 0, 0, 6, 6, 0},
      {"fifty versions", 50, 0, 0, 1, 1000, 0, 0, 6, 6, 0},
      {"read at an older stroke", 50, 0, 0, 1, 23, 0, 0, 6, 6, 0},
      {"negative positions", 3, -4, -5, 1, 100, -4, -5, 5, 5, 0},
      {"rectangle cutting the cells", 3, -4, -5, 1, 100, -2, -3, 2, 3, 0},
      {"two layers", 3, 0, 0, 2, 100, 0, 0, 6, 6, 0},
      {"stop half-way", 3, 0, 0, 1, 100, 0, 0, 6, 6, 5},
      {"nothing in the rectangle", 3, 0, 0, 1, 100, 50, 50, 3, 3, 0},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    CDatabase db((dir / "doc.skdb").string());
    ASSERT_TRUE(db.IsOpen());
    // Six by six cells; version v of a cell under stroke id 10 v + k, so that positions differ
    // in how new their newest version is, and a few positions skip some strokes.
    int seed = 0;
    for (int v = 0; v < c.versions; ++v) {
      for (int k = 0; k < 36; ++k) {
        if (v > 0 && k % 7 == 3 && v % 2 == 1) continue;
        const auto cell = docfix::cellPattern(++seed);
        db.AddCellToQueue(cell.data(), c.firstX + k % 6, c.firstY + k / 6, 10 * v + k % 5 + 1,
                          1 + k % c.layers);
      }
    }
    db.WaitQueuesEmpty();
    if (c.name == std::string("three versions")) {
      // A damaged newest version reads as no cell on both paths.
      docfix::RawDb raw(dir / "doc.skdb");
      raw.exec("UPDATE StrokesDataInfo SET getData = x'00' WHERE posX = 2 AND posY = 2 AND "
               "StrokeID = (SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE posX = 2 AND posY = 2)");
    }

    std::atomic<int> stop{0};
    std::mutex mutex;
    std::vector<CELL_ITEM> cells;
    sqlite3_stmt* stmt = db.QueryCellsInRect(c.askStroke, c.x, c.y, c.w, c.h);
    ASSERT_NE(stmt, nullptr);
    int got = 0;
    while ((got = db.GetNextCellsInfo(stmt, cells, 4, mutex, stop)) > 0) {
      if (c.stopAfter && static_cast<int>(cells.size()) >= c.stopAfter) stop = 1;
    }
    db.FinishCellsQuery(stmt);
    if (c.stopAfter) {
      EXPECT_EQ(got, -1);
    }

    std::vector<Row> fast;
    for (const CELL_ITEM& item : cells) fast.push_back(rowOf(item));
    const std::vector<Row> plain =
        plainRows(db, c.askStroke, c.x, c.y, c.w, c.h, c.stopAfter ? cells.size() : SIZE_MAX);
    EXPECT_EQ(fast.size(), plain.size());
    EXPECT_TRUE(fast == plain);
    if (c.stopAfter == 0 && c.x < 50) {
      EXPECT_FALSE(fast.empty());
    }
  }
}

// ---- drawing the cells of a load ------------------------------------------------------------

struct LoadCase {
  const char* name;
  int offsetX, offsetY;  // the layer's offset
  int firstX, firstY;    // first stored cell
  int viewX, viewY, viewW, viewH;
  int alpha;
  const char* filter;    // a filter of the layer's chain, or null
};

// A load draws its cells in runs; the display and the thumbnail hold what drawing them one by
// one gives.
TEST_F(FastPathSame, LoadedViewEqualsCellByCellDrawing) {
  const LoadCase cases[] = {
      {"plain", 0, 0, 0, 0, 0, 0, 640, 640, 255, nullptr},
      {"negative positions", 0, 0, -4, -3, -256, -192, 640, 640, 255, nullptr},
      {"offset layer", 37, -21, 0, 0, 0, 0, 640, 640, 255, nullptr},
      {"view zoomed out", 0, 0, 0, 0, -100, -50, 1280, 960, 255, nullptr},
      {"half transparent", 0, 0, 0, 0, 0, 0, 640, 640, 128, nullptr},
      {"filter chain", 0, 0, 0, 0, 0, 0, 640, 640, 200, "Brightness"},
  };
  int layerID = 10;
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++layerID;
    // 70 cells (more than two rings' worth), some half transparent.
    std::map<std::pair<int, int>, CellBytes> stored;
    for (int i = 0; i < 70; ++i) {
      CellBytes cell = docfix::cellPattern(static_cast<std::uint32_t>(layerID * 100 + i));
      for (int p = 3; p < kCellBytes; p += 4) {
        cell[p] = i % 3 ? 255 : 90;
        for (int k = 1; k <= 3; ++k) cell[p - k] = std::min(cell[p - k], cell[p]);
      }
      stored[{c.firstX + i % 9, c.firstY + i / 9}] = cell;
      storeCell(1, c.firstX + i % 9, c.firstY + i / 9, cell, layerID);
    }
    db.WaitQueuesEmpty();

    sk_layer_info row = layerfix::LayerRow(layerID, 0, true, c.offsetX, c.offsetY);
    row.nAlpha = c.alpha;
    CPaintLayer layer(row, c.viewX, c.viewY, c.viewW, c.viewH, &db, nullptr, nullptr);
    if (c.filter) {
      ASSERT_EQ(layer.AddFilter(c.filter), 0);
    }
    layer.SetViewRect(c.viewX, c.viewY, c.viewW, c.viewH);
    CDisplayTexture loaded(640, 480);
    loaded.Clear(30, 60, 90, 200);
    layer.StartRefresh();
    ASSERT_EQ(layerfix::PollUntilLoaded(layer, &loaded), kLayerLoadApplied);
    const auto loadedThumbnail = pixelsOf(*layer.GetThumbnailTexture());

    CDisplayTexture reference(640, 480);
    reference.Clear(30, 60, 90, 200);
    layer.GetThumbnailTexture()->Clear(0, 0, 0, 0);
    CellVersionMap versions;
    layer.GetCache()->GetCellStrokeMap(versions);
    ASSERT_EQ(versions.size(), stored.size());
    for (const auto& [pos, version] : versions)
      layer.DrawCell(&reference, pos.posX, pos.posY, stored.at({pos.posX, pos.posY}).data(), 1);

    EXPECT_TRUE(pixelsOf(loaded) == pixelsOf(reference));
    EXPECT_TRUE(loadedThumbnail == pixelsOf(*layer.GetThumbnailTexture()));
    EXPECT_FALSE(pixelsOf(loaded) == std::vector<std::uint8_t>(std::size_t(640) * 480 * 4, 0));
  }
}

// ---- undo and redo of a stroke ---------------------------------------------------------------

struct UndoCase {
  const char* name;
  bool secondLayer;  // the active layer over another one with its own stroke
  const char* filter;
  int alpha;
  int offsetX, offsetY;
  LayerRect view;    // the view rectangle (w 0: the whole canvas)
};

// Everything a refresh of the active layer leaves: the active and stroke textures, the layer's
// thumbnail.
std::vector<std::vector<std::uint8_t>> shownBy(CPaintCanvas& canvas) {
  CVirtualLayer* active = canvas.GetActiveLayer();
  return {pixelsOf(*canvas.GetActiveTexture()), pixelsOf(*canvas.GetStrokeTexture()),
          pixelsOf(*active->GetThumbnailTexture())};
}

// Undo and redo redraw only the stroke's cells; what they show equals a full refresh.
TEST_F(FastPathSame, UndoAndRedoEqualAFullRefresh) {
  const UndoCase cases[] = {
      {"plain", false, nullptr, 255, 0, 0, {0, 0, 0, 0}},
      {"over another layer", true, nullptr, 255, 0, 0, {0, 0, 0, 0}},
      {"filter chain", false, "Brightness", 255, 0, 0, {0, 0, 0, 0}},
      {"half transparent", true, nullptr, 120, 0, 0, {0, 0, 0, 0}},
      {"offset layer", false, nullptr, 255, 45, -30, {0, 0, 0, 0}},
      {"zoomed view", false, nullptr, 255, 0, 0, {-200, -170, 390, 330}},
  };
  canvasfix::Brush brush(dir, 6.0);
  int file = 0;
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kSide = 256;
    CPaintCanvas canvas((dir / ("undo" + std::to_string(++file) + ".skdb")).string(), -kSide / 2,
                        -kSide / 2, kSide, kSide, nullptr, kSide, kSide);
    canvasfix::RefreshUntilDone(canvas);
    auto line = [&](int x0, int y0, int x1, int y1, std::uint32_t colour) {
      canvas.SetRecordMode(1);
      canvas.BeginOneStroke();
      for (int i = 0; i <= 40; ++i)
        canvas.StrokeTo(brush.get(), colour, x0 + (x1 - x0) * i / 40, y0 + (y1 - y0) * i / 40,
                        1.0f, 0.01f, nullptr);
      canvas.EndOneStroke();
    };
    if (c.secondLayer) {
      line(-120, -60, 120, 70, 0x20c040);  // on the layer below
      const int top = canvas.Layer_Add(1, kLayerTypePaint);
      ASSERT_GE(top, 0);
      canvas.Layer_SetActive(top);
    }
    const int id = canvas.GetActiveLayer()->GetLayerID();
    if (c.filter) {
      ASSERT_EQ(canvas.Layer_AddFilter(id, c.filter), 0);
    }
    if (c.alpha != 255) canvas.Layer_SetAlpha(id, c.alpha, 1);
    if (c.offsetX || c.offsetY) canvas.Layer_SetOffset(id, c.offsetX, c.offsetY);
    if (c.view.w) {
      canvas.SetViewRect(c.view.x, c.view.y, c.view.w, c.view.h);
      canvas.RefreshLayers(false);
    }
    canvasfix::RefreshUntilDone(canvas);
    ASSERT_EQ(canvas.GetDisplayState(), kDisplayDone);
    // Cells at negative positions, one stroke over another, and a stroke into cells that had
    // none, which undo leaves without a version.
    line(-110, -100, 20, -20, 0xff3050);
    line(-90, -30, 60, -90, 0x3050ff);
    line(30, 60, 120, 110, 0xffd020);
    canvasfix::RefreshUntilDone(canvas);

    for (const bool undo : {true, true, false, false}) {
      SCOPED_TRACE(undo ? "undo" : "redo");
      ASSERT_EQ(undo ? canvas.UndoStroke() : canvas.RedoStroke(), 0);
      // Drawn at once, no reload started.
      EXPECT_EQ(canvas.GetDisplayState(), kDisplayDone);
      const auto drawn = shownBy(canvas);
      canvas.RefreshLayers(false);
      canvasfix::RefreshUntilDone(canvas);
      const auto reloaded = shownBy(canvas);
      EXPECT_TRUE(drawn[0] == reloaded[0]) << "active texture";
      EXPECT_TRUE(drawn[1] == reloaded[1]) << "stroke texture";
      EXPECT_TRUE(drawn[2] == reloaded[2]) << "thumbnail";
    }
  }
}

// ---- a playback that moves the view -----------------------------------------------------------

struct Played {
  std::vector<std::uint8_t> active, stroke;
  std::vector<std::string> layers, cells, events;
  int moves = 0;
};

// Stored strokes scattered over 32 × 32 cells, so that nearly every one moves a 1024² view and
// reloads it; the display a playback ends with equals a full reload of the same view, and a
// playback loading those views on its own thread, skipping the composition of layers that drew
// nothing, leaves what loader threads composing every step leave: the same display and the same
// scratch document.
TEST_F(FastPathSame, ScatteredPlaybackEqualsAFullReload) {
  const std::string source = (dir / "scattered.skdb").string();
  {
    CDatabase db(source);
    int index = 0;
    auto log = [&](int eventClass, int strokeID, std::initializer_list<float> paras) {
      db.AddEvent(MakeEvent(++index, eventClass, strokeID, paras));
    };
    log(kEventLayerAdd, 0, {1, 0, 0});
    unsigned random = 777;
    auto next = [&](int n) {
      random = random * 1103515245u + 12345u;
      return int((random >> 16) % unsigned(n));
    };
    for (int s = 1; s <= 40; ++s) {
      const int cells = 3 + next(6);
      const int cx = -16 + next(33 - cells), cy = -16 + next(32);
      log(kEventBeginOneStroke, s, {1});
      for (int c = 0; c < cells; ++c) {
        log(kEventStrokeTo, s, {0, 0x3366cc, float((cx + c) * 64 + 16), float(cy * 64 + 32), 1, 0.01f});
        CellBytes cell = docfix::cellPattern(static_cast<std::uint32_t>(s * 100 + c));
        for (int p = 3; p < kCellBytes; p += 4) cell[p] = (s + c) % 4 ? 255 : 100;
        db.AddCellToQueue(cell.data(), cx + c, cy, s, 1);
      }
      log(kEventEndOneStroke, s, {1});
    }
    db.WaitQueuesEmpty();
  }
  auto play = [&](bool onCaller, const std::string& scratch) {
    CPlayBackPaintCanvas::s_bReloadOnCaller = onCaller;
    CPaintCanvas::s_bSkipEmptyComposites = onCaller;
    Played out;
    {
      CPlayBackPaintCanvas playback((dir / scratch).string(), source, -512, -512, 1024, 1024,
                                    nullptr);
      CPaintCanvas& canvas = playback.Canvas();
      canvas.WaitRefreshDone();
      LayerRect view = canvas.GetViewRect();
      while (playback.Play_Step(0) != -1) {
        canvas.RefreshDisplay();
        out.moves += !(canvas.GetViewRect() == view);
        view = canvas.GetViewRect();
      }
      canvas.WaitRefreshDone();
      out.active = pixelsOf(*canvas.GetActiveTexture());
      out.stroke = pixelsOf(*canvas.GetStrokeTexture());
      canvas.RefreshLayers(false);
      canvas.WaitRefreshDone();
      EXPECT_TRUE(out.active == pixelsOf(*canvas.GetActiveTexture())) << "full reload";
      EXPECT_TRUE(out.stroke == pixelsOf(*canvas.GetStrokeTexture())) << "full reload";
      canvas.GetDatabase()->WaitQueuesEmpty();
    }
    CPlayBackPaintCanvas::s_bReloadOnCaller = true;
    CPaintCanvas::s_bSkipEmptyComposites = true;
    const std::string path = (dir / scratch).string();
    out.layers = rowsOf(path, fastpathfix::kLayerRows);
    out.cells = rowsOf(path, fastpathfix::kCellRows);
    out.events = rowsOf(path, fastpathfix::kEventRows);
    return out;
  };
  const Played fast = play(true, "scratch-fast.skdb");
  const Played threads = play(false, "scratch-threads.skdb");
  EXPECT_GT(fast.moves, 20);
  EXPECT_EQ(fast.moves, threads.moves);
  EXPECT_FALSE(canvasfix::AllZero(fast.active));
  EXPECT_TRUE(fast.active == threads.active);
  EXPECT_TRUE(fast.stroke == threads.stroke);
  EXPECT_EQ(fast.layers, threads.layers);
  EXPECT_FALSE(fast.cells.empty());
  EXPECT_TRUE(fast.cells == threads.cells);
  EXPECT_FALSE(fast.events.empty());
  EXPECT_EQ(fast.events, threads.events);
}

// Layers over and under the active one, one hidden and shown again, an offset and a half
// transparent one: the layers a replay's wait loads on its own thread show what loader threads
// show.
TEST_F(FastPathSame, ReplayedLayerChangesEqualLoaderThreads) {
  const std::string source = (dir / "layers.skdb").string();
  {
    canvasfix::Brush brush(dir, 8.0);
    CPaintCanvas canvas(source, -128, -128, 256, 256, nullptr, 256, 256);
    canvasfix::RefreshUntilDone(canvas);
    canvas.SetRecordMode(1);
    int top = canvas.GetActiveLayer()->GetLayerID();
    for (int layer = 0; layer < 4; ++layer) {
      if (layer > 0) {
        top = canvas.Layer_Add(layer, kLayerTypePaint);
        canvas.Layer_SetActive(top);
      }
      canvas.BeginOneStroke();
      for (int i = 0; i <= 30; ++i)
        canvas.StrokeTo(brush.get(), 0x2040c0u * (layer + 1), -120 + 8 * i, -100 + 50 * layer + 3 * i,
                        1.0f, 0.01f, nullptr);
      canvas.EndOneStroke();
      canvasfix::RefreshUntilDone(canvas);
    }
    canvas.Layer_SetOffset(top, 20, -13);
    canvas.Layer_SetAlpha(canvas.Layer_GetIDByOrder(1), 100, 1);
    canvas.Layer_SetActive(canvas.Layer_GetIDByOrder(2));
    canvas.Layer_SetVisible(top, 0);
    canvas.Layer_SetVisible(top, 1);
    canvasfix::RefreshUntilDone(canvas);
    canvas.GetDatabase()->WaitQueuesEmpty();
  }
  auto play = [&](bool onCaller, const std::string& scratch) {
    CPlayBackPaintCanvas::s_bReloadOnCaller = onCaller;
    std::vector<std::vector<std::uint8_t>> shown;
    CPlayBackPaintCanvas playback((dir / scratch).string(), source, -128, -128, 256, 256, nullptr);
    CPaintCanvas& canvas = playback.Canvas();
    canvas.WaitRefreshDone();
    while (playback.Play_Step(0) != -1) {
    }
    canvas.WaitRefreshDone();
    CPlayBackPaintCanvas::s_bReloadOnCaller = true;
    return std::vector<std::vector<std::uint8_t>>{
        pixelsOf(*canvas.GetActiveTexture()), pixelsOf(*canvas.GetBelowTexture()),
        pixelsOf(*canvas.GetAboveTexture()), pixelsOf(*canvas.GetStrokeTexture())};
  };
  const auto fast = play(true, "layers-fast.skdb");
  const auto threads = play(false, "layers-threads.skdb");
  const char* names[] = {"active", "below", "above", "stroke"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(fast[k] == threads[k]) << names[k];
    EXPECT_FALSE(canvasfix::AllZero(fast[k])) << names[k];
  }
}

}  // namespace

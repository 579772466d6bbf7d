// A worker thread reads a layer back while the drawing thread paints, undoes and redoes,
// deactivates it and reloads it; layers destroyed while loading leave no thread behind.

#include <dirent.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "CellBufferCache.h"
#include "LayerGLTest.h"

namespace {

using namespace layerfix;

constexpr int kLayer = 8;
constexpr int kCells = 6;  // the read-back covers cells 0..5 each way
using CellHash = std::size_t;

CellHash hashOf(const std::uint8_t* cell) {
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(cell), kCellBytes));
}

int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

class LayerRace : public LayerGL {};

TEST_F(LayerRace, ReadBackSeesOnlyStatesTheCellsWentThrough) {
  TestBrush brush(dir, 10);
  // Small on purpose: the race is in the cells, and each cell is drawn as a few pixels.
  CDisplayTexture display(128, 128);
  CPaintLayer layer(LayerRow(kLayer, 0, true), 0, 0, 512, 512, &db, nullptr, nullptr);
  layer.SetViewRect(0, 0, 512, 512);

  std::map<std::pair<int, int>, std::set<CellHash>> states;
  const CellBytes zeros{};
  for (int y = 0; y < kCells; ++y)
    for (int x = 0; x < kCells; ++x) states[{x, y}].insert(hashOf(zeros.data()));

  std::atomic<bool> done{false};
  std::set<std::tuple<int, int, CellHash>> seen;
  std::thread worker([&] {
    const int side = 64 * kCells;
    std::vector<std::uint8_t> buffer(std::size_t(side) * side * 4);
    CellBytes cell, untouched;
    untouched.fill(0xAB);
    while (!done.load()) {
      std::fill(buffer.begin(), buffer.end(), 0xAB);
      layer.CopyToContinuousMemory(0, 0, side, side, buffer.data());
      for (int cy = 0; cy < kCells; ++cy) {
        for (int cx = 0; cx < kCells; ++cx) {
          for (int j = 0; j < 64; ++j) {
            const int row = side - 1 - (64 * cy + j);
            std::memcpy(cell.data() + 256 * j, &buffer[(std::size_t(row) * side + 64 * cx) * 4], 256);
          }
          if (cell != untouched) seen.emplace(cx, cy, hashOf(cell.data()));
        }
      }
      // A breath between read-backs keeps the sanitizer builds quick; reads still land
      // mid-stroke hundreds of times.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  int stroke = 0;
  for (int point = 0; point < 2000; ++point) {
    const int inStroke = point % 50;
    if (inStroke == 0) layer.SetStrokeID(++stroke);
    const int x = 20 + (point * 37) % 340, y = 20 + (point * 53 + stroke * 11) % 340;
    // Every call's result is a state the reader may see.
    auto strokeTo = [&](float interval) {
      DirtyCellMap dirty;
      layer.StrokeTo(&display, brush.get(), 0x3366cc, x, y, 0.8f, interval, &dirty);
      for (const auto& [pos, unused] : dirty)
        states[{pos.posX, pos.posY}].insert(hashOf(layer.GetCellBuffer(pos.posX, pos.posY, 1)));
    };
    strokeTo(inStroke == 0 ? 10.0f : 0.01f);
    if (inStroke != 49) continue;
    strokeTo(-1.0f);
    layer.ResetStrokeDirty();
    switch (stroke % 4) {
      case 0:
        layer.MoveToStroke(&display, stroke - 1);
        layer.MoveToStroke(&display, stroke);
        break;
      case 1:
        layer.SetActive(0);
        layer.SetActive(1);
        break;
      case 2:
        layer.StartRefresh();
        PollUntilLoaded(layer, &display);
        break;
      default:
        layer.StartRefresh();  // left running into the next stroke
        break;
    }
  }
  done = true;
  worker.join();
  layer.StopLoader();

  ASSERT_FALSE(seen.empty());
  for (const auto& [cx, cy, hash] : seen) {
    ASSERT_TRUE(states[std::make_pair(cx, cy)].count(hash)) << "cell " << cx << "," << cy;
  }
}

TEST_F(LayerRace, LayersDestroyedWhileLoadingLeaveNoThread) {
  for (int i = 0; i < 300; ++i) storeCell(1, i % 20, i / 20, SolidCell({1, 2, 3, 4}), kLayer);
  db.WaitQueuesEmpty();
  const int before = threadCount();
  for (int i = 0; i < 200; ++i) {
    auto layer = std::make_unique<CPaintLayer>(LayerRow(kLayer, 0, i % 2 == 0), 0, 0, 1280, 1280,
                                               &db, nullptr, nullptr);
    layer->SetViewRect(0, 0, 1280, 1280);
    layer->StartRefresh();
    if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(threadCount(), before);
}

}  // namespace

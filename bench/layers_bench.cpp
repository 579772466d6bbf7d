// Raster layers on llvmpipe in an EGL surfaceless context: loading the cells of a view, reading a
// layer back after a stroke (alone and against a memcpy of the same bytes), and stroke points
// into a 2048² display texture, idle and with a worker reading the layer back.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CellBufferCache.h"
#include "Database.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "PaintLayer.h"
#include "SKContextInfo.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds a layer row with the given id that is visible, fully opaque (alpha 255) and active.
sk_layer_info layerRow(int id) {
  sk_layer_info info;
  info.layerID = id;
  info.bVisible = 1;
  info.nAlpha = 255;
  info.bActive = 1;
  return info;
}

// Fills a cell from its seed, wrapping modulo 256, then sets every fourth byte from index 3 to
// 255. For seed 1, bytes 0 and 1 are 31 and 38, and byte 3 is 255.
CellBytes cellOf(int seed) {
  CellBytes cell;
  for (int i = 0; i < kCellBytes; ++i) cell[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  for (int i = 3; i < kCellBytes; i += 4) cell[i] = 255;
  return cell;
}

// Holds one temporary directory and one 64 × 64 EGL window shared by every benchmark here. The
// address of `owner` is set as the current canvas while the object lives and is removed when it is
// destroyed.
struct Setup {
  test::TempDir dir;
  test::EglWindow window{64, 64};
  int owner = 0;
  Setup() { CSKContextInfo::GetInstance()->SetCurrentCanvas(&owner); }
  ~Setup() { CSKContextInfo::GetInstance()->RemoveCanvas(&owner); }
};

// The function-local static is built on the first call, so the directory and context exist before
// any database path is formed from them.
Setup& setup() {
  static Setup s;
  return s;
}

// Rewrites the same bench.bru on each call, with the radius given as its natural log; radius 10 is
// written as 2.302585. If fopen fails, the brush is still created from whatever file is at that
// path.
CR_HBRUSH makeBrush(double radius) {
  const auto path = setup().dir / "bench.bru";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fprintf(f, "opaque 1\nopaque_multiply 1\nhardness 0.8\ndabs_per_actual_radius 2\nradius_logarithmic %f\n",
                 std::log(radius));
    std::fclose(f);
  }
  return CR_CreateBrush(nullptr, path.c_str());
}

// 1,024 cells (32 × 32) of a layer at stroke 20 over 19 older versions of each: 20,480 rows.
CDatabase& loadDocument() {
  // Built once on first use. Cell i sits at posX i % 32 and posY i / 32, so i = 33 lands at (1,
  // 1). Waiting after each stroke flushes all 1,024 rows before the next stroke's versions are
  // queued.
  static std::unique_ptr<CDatabase> db = [] {
    auto d = std::make_unique<CDatabase>((setup().dir / "load.skdb").string());
    for (int stroke = 1; stroke <= 20; ++stroke) {
      for (int i = 0; i < 1024; ++i) {
        const CellBytes cell = cellOf(stroke * 1024 + i);
        d->AddCellToQueue(cell.data(), i % 32, i / 32, stroke, 1);
      }
      d->WaitQueuesEmpty();
    }
    return d;
  }();
  return *db;
}

void BM_CellLoad(benchmark::State& state) {
  CDatabase& db = loadDocument();
  CDisplayTexture display(2048, 2048);
  double longest = 0, statement = 0, drawing = 0;
  for (auto _ : state) {
    // A new layer each round, so every load starts without the cells of the previous round.
    CPaintLayer layer(layerRow(1), 0, 0, 2048, 2048, &db, nullptr, nullptr);
    layer.SetViewRect(0, 0, 2048, 2048);
    const auto start = Clock::now();
    layer.StartRefresh();
    drawing = 0;
    // Polls until the layer reports `kLayerLoadApplied`; the manual iteration time covers only
    // this load, not the SQL read below.
    for (;;) {
      const auto call = Clock::now();
      const int result = layer.UpdateInfoToTexture(&display);
      const double spent = secondsSince(call);
      longest = std::max(longest, spent);
      // Only calls over 0.1 ms count as drawing; shorter calls are treated as polls. `drawing` is
      // reset each round, so it reports the last round, while `longest` keeps the maximum over all
      // rounds.
      if (spent > 1e-4) drawing += spent;
      if (result == kLayerLoadApplied) break;
    }
    state.SetIterationTime(secondsSince(start));
    layer.StopLoader();

    // The SQL limit: the same cells through one prepared statement.
    const auto sqlStart = Clock::now();
    // Reads the stroke-20 cells of the 32 × 32 rect in batches of 256 until no more rows come
    // back.
    sqlite3_stmt* stmt = db.QueryCellsInRect(20, 0, 0, 32, 32);
    std::vector<CELL_ITEM> cells;
    std::mutex mutex;
    std::atomic<int> stop{0};
    while (db.GetNextCellsInfo(stmt, cells, 256, mutex, stop) > 0) {
    }
    db.FinishCellsQuery(stmt);
    statement = secondsSince(sqlStart);
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["statement_s"] = statement;
  state.counters["longest_update_s"] = longest;
  state.counters["drawing_s"] = drawing;
}
BENCHMARK(BM_CellLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(3));

// The peer: the same 1,024 newest blobs read by primary key, one prepared statement.
void BM_CellLoadPrimaryKeyPeer(benchmark::State& state) {
  CDatabase& db = loadDocument();
  sqlite3* handle = db.GetHandle();
  std::vector<std::uint8_t> out(std::size_t(1024) * kCellBytes);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    // Prepared once per round and reset after each row. A blob is copied only when it is exactly
    // one cell long.
    sqlite3_prepare_v2(handle, "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?",
                       -1, &stmt, nullptr);
    for (int i = 0; i < 1024; ++i) {
      sqlite3_bind_int(stmt, 1, 20);
      sqlite3_bind_int(stmt, 2, i % 32);
      sqlite3_bind_int(stmt, 3, i / 32);
      if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_bytes(stmt, 0) == kCellBytes)
        std::memcpy(out.data() + std::size_t(i) * kCellBytes, sqlite3_column_blob(stmt, 0), kCellBytes);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CellLoadPrimaryKeyPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::inFull(3));

// A 1472² layer (23 × 23 imported cells), a 200-point stroke across it, then the read-back.
struct ReadBack {
  // Members initialise in declaration order, so `db` exists before the layer is made in the
  // constructor, and `out` (1472 × 1472 × 4 = 8,667,136 bytes) sizes the imported image.
  CDatabase db{(setup().dir / "readback.skdb").string()};
  std::unique_ptr<CDisplayTexture> display = std::make_unique<CDisplayTexture>(2048, 2048);
  std::unique_ptr<CPaintLayer> layer;
  CR_HBRUSH brush = makeBrush(10);
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(std::size_t(1472) * 1472 * 4);

  ReadBack() {
    layer = std::make_unique<CPaintLayer>(layerRow(2), -1024, -1024, 2048, 2048, &db, nullptr, nullptr);
    std::vector<std::uint8_t> image(out.size());
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
    for (std::size_t i = 3; i < image.size(); i += 4) image[i] = 255;
    layer->ImportImageData(nullptr, image.data(), 1472, 1472, 0, 0, 1);
  }
  // Points step 7 pixels along the diagonal from (10, 10) to (1403, 1403). Only the first point
  // passes 10.0f, and a closing call at the last point passes -1.0f.
  void stroke(int id) {
    layer->SetStrokeID(id);
    for (int i = 0; i < 200; ++i)
      layer->StrokeTo(display.get(), brush, 0x2040ff, 10 + i * 7, 10 + i * 7, 1.0f, i ? 0.01f : 10.0f, nullptr);
    layer->StrokeTo(display.get(), brush, 0x2040ff, 1403, 1403, 1.0f, -1.0f, nullptr);
    layer->ResetStrokeDirty();
  }
  ~ReadBack() { CR_DestroyBrush(nullptr, brush); }
};

ReadBack& readBack() {
  static ReadBack r;
  return r;
}

void BM_ReadBackCached(benchmark::State& state) {
  ReadBack& r = readBack();
  int id = 10;
  for (auto _ : state) {
    // The stroke is excluded from the timing, and each round uses a new stroke id, starting at 11.
    state.PauseTiming();
    r.stroke(++id);
    state.ResumeTiming();
    r.layer->CopyToContinuousMemory(0, 0, 1472, 1472, r.out.data());
  }
}
BENCHMARK(BM_ReadBackCached)->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(5));

void BM_ReadBackAfterClearCache(benchmark::State& state) {
  ReadBack& r = readBack();
  int id = 100;
  for (auto _ : state) {
    // Starting at 101 keeps these stroke ids apart from the ones the cached benchmark used. The
    // queues are drained before the cache is cleared, so the read-back has to go through the
    // stored cells.
    state.PauseTiming();
    r.stroke(++id);
    r.db.WaitQueuesEmpty();
    r.layer->GetCache()->ClearCache(false, 0);
    state.ResumeTiming();
    r.layer->CopyToContinuousMemory(0, 0, 1472, 1472, r.out.data());
  }
}
BENCHMARK(BM_ReadBackAfterClearCache)->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(5));

void BM_MemcpyOfTheReadBack(benchmark::State& state) {
  // The same 8,667,136 bytes as one read-back, as a floor for its cost.
  std::vector<std::uint8_t> a(std::size_t(1472) * 1472 * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_MemcpyOfTheReadBack)->Unit(benchmark::kMillisecond);

// 2,000 points of a radius-10 brush into a 2048² display texture; arg 1 adds a worker reading
// the layer back in a loop.
void BM_StrokeToPerPoint(benchmark::State& state) {
  // One database file per argument, so the idle and the loaded runs do not share stored cells.
  CDatabase db((setup().dir / ("stroke" + std::to_string(state.range(0)) + ".skdb")).string());
  CDisplayTexture display(2048, 2048);
  CPaintLayer layer(layerRow(3), -1024, -1024, 2048, 2048, &db, nullptr, nullptr);
  layer.SetViewRect(-1024, -1024, 2048, 2048);
  CR_HBRUSH brush = makeBrush(10);
  std::atomic<bool> done{false};
  std::thread worker;
  if (state.range(0)) {
    // The worker reads the centred 1472² region until the timed loop ends, and it is joined before
    // the brush is destroyed.
    worker = std::thread([&] {
      std::vector<std::uint8_t> out(std::size_t(1472) * 1472 * 4);
      while (!done.load()) layer.CopyToContinuousMemory(-736, -736, 1472, 1472, out.data());
    });
  }
  int id = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    layer.SetStrokeID(++id);
    for (int i = 0; i < 2000; ++i) {
      // t runs from 0 to about 2π, tracing x = 700 cos 3t, y = 700 sin 2t, so every point stays
      // within ±700 of the origin.
      const double t = i / 2000.0 * 6.283;
      layer.StrokeTo(&display, brush, 0x8030c0, int(700 * std::cos(3 * t)), int(700 * std::sin(2 * t)),
                     0.9f, i ? 0.008f : 10.0f, nullptr);
    }
    layer.ResetStrokeDirty();
    seconds += secondsSince(start);
  }
  done = true;
  if (worker.joinable()) worker.join();
  // This is the time per point: two rounds totalling 1.2 s give 1.2 × 1000 / 4000 = 0.3 ms.
  state.counters["per_point_ms"] = seconds * 1000 / (double(state.iterations()) * 2000);
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_StrokeToPerPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(2));

}  // namespace

// The document database: storing cells behind the painter's back, and reading them again.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Database.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the fixed seed 7, so every run stores the same bytes; each cell is filled one 32-bit word
// at a time, which relies on a cell size that is a multiple of 4.
std::vector<CellBytes> randomCells(std::size_t count) {
  std::vector<CellBytes> cells(count);
  std::mt19937 random(7);
  for (auto& cell : cells) {
    for (std::size_t i = 0; i < cell.size(); i += 4) {
      const std::uint32_t word = random();
      std::memcpy(cell.data() + i, &word, 4);
    }
  }
  return cells;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 4 strokes x 1,024 positions queued at once, until the queues are empty; against the limit of
// one prepared statement in one transaction on a fresh file of the same schema and pragmas.
void BM_WriterThroughput(benchmark::State& state) {
  // Cell i goes to position (i % 32, (i / 32) % 32) of stroke 1 + i / 1024, so 4 strokes each
  // cover the same 32 × 32 positions; for example, i = 1500 lands at (28, 14) in stroke 2.
  const auto cells = randomCells(4096);
  double writer = 0, limit = 0;
  for (auto _ : state) {
    test::TempDir dir;
    {
      // The database lives only inside this block, so it is gone before the limit's file is
      // opened, and the clock stops at the empty queues rather than at the close.
      CDatabase db((dir / "writer.skdb").string());
      const auto start = Clock::now();
      for (int i = 0; i < 4096; ++i) {
        db.AddCellToQueue(cells[i].data(), i % 32, (i / 32) % 32, 1 + i / 1024, 1);
      }
      db.WaitQueuesEmpty();
      writer += seconds(Clock::now() - start);
    }
    { CDatabase schema((dir / "limit.skdb").string()); }
    sqlite3* raw = nullptr;
    sqlite3_open((dir / "limit.skdb").c_str(), &raw);
    sqlite3_exec(raw, "PRAGMA synchronous = OFF; PRAGMA cache_size = 8000", nullptr, nullptr,
                 nullptr);
    const auto start = Clock::now();
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, "
                       "getData) VALUES(?,?,?,?,?);",
                       -1, &insert, nullptr);
    for (int i = 0; i < 4096; ++i) {
      sqlite3_bind_int(insert, 1, 1 + i / 1024);
      sqlite3_bind_int(insert, 2, i % 32);
      sqlite3_bind_int(insert, 3, (i / 32) % 32);
      sqlite3_bind_int(insert, 4, 1);
      // SQLITE_STATIC does not copy the blob, which holds because cells outlives the statement.
      sqlite3_bind_blob(insert, 5, cells[i].data(), kCellBytes, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    limit += seconds(Clock::now() - start);
    sqlite3_close(raw);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["writer_cells_per_s"] = 4096 * n / writer;
  state.counters["limit_cells_per_s"] = 4096 * n / limit;
  // Time of the limit over time of the writer: with a limit of 0.1 s and a writer of 0.2 s this
  // gives 0.5, the writer at half the limit's rate.
  state.counters["ratio_to_limit"] = limit / writer;
}
BENCHMARK(BM_WriterThroughput)->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(5));

// Queueing a cell while the writer is busy storing others: the median of single calls.
void BM_AddCellWhileStoring(benchmark::State& state) {
  const auto cells = randomCells(256);
  test::TempDir dir;
  CDatabase db((dir / "doc.skdb").string());
  std::vector<double> samples;
  int n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Within a stroke the 4096 calls hit distinct positions, x from 0 to 63 and y from 0 to 63;
    // the next stroke starts at call 4096 with y continuing from 64.
    db.AddCellToQueue(cells[n % 256].data(), n % 64, n / 64, 1 + n / 4096, 1);
    samples.push_back(seconds(Clock::now() - start));
    ++n;
  }
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
  // Runs after the timed loop, so the storing that the calls left behind is never counted against
  // them.
  db.WaitQueuesEmpty();
}
BENCHMARK(BM_AddCellWhileStoring)->Iterations(bench::inFull(20000, 20));

void BM_WaitQueuesEmptyIdle(benchmark::State& state) {
  test::TempDir dir;
  CDatabase db((dir / "doc.skdb").string());
  // Measures the call when nothing is queued; DoNotOptimize keeps its result from being dropped.
  for (auto _ : state) benchmark::DoNotOptimize(db.WaitQueuesEmpty());
}
BENCHMARK(BM_WaitQueuesEmptyIdle);

// 2 layers x 20 strokes x 512 cells, stored once for the read benchmarks.
class StoredDocument {
 public:
  // Stroke ids 1 to 40 alternate between the layers, odd on layer 1 and even on layer 2; each
  // covers 512 positions, x from -16 to 15 and y from -8 to 7.
  StoredDocument() {
    const auto cells = randomCells(64);
    db = std::make_unique<CDatabase>((dir / "doc.skdb").string());
    int stroke = 0;
    for (int s = 0; s < 20; ++s) {
      for (int layer = 1; layer <= 2; ++layer) {
        ++stroke;
        for (int i = 0; i < 512; ++i) {
          db->AddCellToQueue(cells[(i + s) % 64].data(), i % 32 - 16, i / 32 - 8, stroke, layer);
        }
      }
    }
    db->WaitQueuesEmpty();
  }
  test::TempDir dir;
  std::unique_ptr<CDatabase> db;
};

// Built on first use and then shared by both read benchmarks, so the 20,480 cells are stored once
// per process.
StoredDocument& storedDocument() {
  static StoredDocument document;
  return document;
}

void BM_GetCellInfoStored(benchmark::State& state) {
  CDatabase& db = *storedDocument().db;
  std::mt19937 random(3);
  CellBytes cell;
  for (auto _ : state) {
    // Strokes are drawn from 1 to 40 but the lookup asks for layer 1, where only the odd strokes
    // were stored.
    const int i = static_cast<int>(random() % 512);
    const int stroke = 1 + static_cast<int>(random() % 40);
    benchmark::DoNotOptimize(db.GetCellInfo(cell.data(), i % 32 - 16, i / 32 - 8, stroke, 1));
  }
}
BENCHMARK(BM_GetCellInfoStored)->Unit(benchmark::kMicrosecond);

void BM_GetNewestCellsOfLayer(benchmark::State& state) {
  CDatabase& db = *storedDocument().db;
  for (auto _ : state) {
    CellVersionMap map;
    db.GetNewestCells(40, map, 2);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_GetNewestCellsOfLayer)->Unit(benchmark::kMillisecond);

// Opening a stored document of 5,000 cells (5 strokes over 1,000 positions, 5,000 events): the
// whole open, and the share of it spent checking the stored numbers before anything is used.
void BM_OpenCheckedDocument(benchmark::State& state) {
  // Static, so the document is written once per process and reused by every repetition; event
  // indices run from 1 to 5000, with stroke 3 and i = 0 giving 2001.
  static test::TempDir dir;
  const std::string path = (dir / "open.skdb").string();
  static const bool stored = [&] {
    const auto cells = randomCells(64);
    CDatabase db(path);
    for (int stroke = 1; stroke <= 5; ++stroke) {
      for (int i = 0; i < 1000; ++i) {
        db.AddCellToQueue(cells[(i + stroke) % 64].data(), i % 40 - 20, i / 40 - 12, stroke, 1);
        myeventinfo event;
        event.EventIndex = (stroke - 1) * 1000 + i + 1;
        event.EventClass = 5;
        event.StrokeID = stroke;
        db.AddEvent(event);
      }
    }
    db.WaitQueuesEmpty();
    return true;
  }();
  benchmark::DoNotOptimize(stored);
  Clock::time_point schema{}, checked{};
  // The hook stamps two moments inside each open; their difference is the checking time, and it
  // relies on both stamps firing in every open.
  CDatabase::SetTestHook([&](std::string_view at) {
    if (at == CDatabase::kHookOpenSchema) schema = Clock::now();
    if (at == CDatabase::kHookOpenChecked) checked = Clock::now();
  });
  double whole = 0, checks = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto db = std::make_unique<CDatabase>(path);
    const auto opened = Clock::now();
    if (!db->IsOpen()) state.SkipWithError("the document did not open");
    // Manual time, so only the constructor is counted, not the deletion of the previous database.
    state.SetIterationTime(seconds(opened - start));
    whole += seconds(opened - start);
    checks += seconds(checked - schema);
  }
  // Cleared before the captured time points go out of scope.
  CDatabase::SetTestHook(nullptr);
  state.counters["checks_share"] = whole > 0 ? checks / whole : 0;
  state.counters["checks_ms"] = 1e3 * checks / double(state.iterations());
}
BENCHMARK(BM_OpenCheckedDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(20, 2));

}  // namespace

// The facade's cost over the canvas it forwards to, on one 2048² document in an EGL surfaceless
// context: the active-layer query and a stroke point through Doc_ and called directly, alone and
// while a second thread reads a layer back as the plug-in's worker does; and the queue drain
// when idle and right after a 2,000-point stroke, against the database's own drain.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Corvelapi.h"
#include "Database.h"
#include "DocHandleRegistry.h"
#include "EglWindow.h"
#include "PaintCanvas.h"
#include "ShortForm.h"
#include "TempDir.h"
#include "docapi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 2048;

int Quiet(int, int) { return 0; }

struct Setup {
  Setup() {
    const auto brushPath = dir / "round.bru";
    if (FILE* f = std::fopen(brushPath.c_str(), "w")) {
      std::fprintf(f, "opaque 1\nopaque_multiply 1\nhardness 0.9\ndabs_per_actual_radius 2\n"
                      "radius_logarithmic %f\n", std::log(6.0));
      std::fclose(f);
    }
    brush = CR_CreateBrush(nullptr, brushPath.c_str());
    path = (dir / "doc.skdb").string();
    doc = Doc_CreateWithSize(path.c_str(), Quiet, -kSide / 2, -kSide / 2, kSide, kSide, kSide,
                             kSide);
    layer = Doc_Layer_GetActive(doc);
    // Points go straight into the active texture once the display is done, as in the view.
    Doc_WaitRefreshDone(doc);
  }
  ~Setup() {
    Doc_Destroy(doc);
    CR_DestroyBrush(nullptr, brush);
  }
  CPaintCanvas& canvas() const { return *doc->canvas; }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string path;
  CR_HBRUSH brush = nullptr;
  CANVAS_HANDLE doc = nullptr;
  int layer = -1;
};

Setup& setup() {
  static Setup s;
  return s;
}

// The plug-in's worker: reads a 256² rectangle of the layer back, over and over.
class Reader {
 public:
  explicit Reader(bool run) {
    if (!run) return;
    m_thread = std::thread([this] {
      std::vector<std::uint8_t> pixels(256 * 256 * 4);
      while (!m_stop.load(std::memory_order_relaxed)) {
        Doc_Layer_CopyToContinuousMemory(setup().doc, setup().layer, -128, -128, 256, 256,
                                         pixels.data());
        m_reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  ~Reader() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  long reads() const { return m_reads.load(); }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_reads{0};
  std::thread m_thread;
};

void ReportReads(benchmark::State& state, const Reader& reader) {
  state.counters["worker_reads"] = double(reader.reads());
}

void BM_GetActive_Facade(benchmark::State& state) {
  Setup& s = setup();
  Reader reader(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(Doc_Layer_GetActive(s.doc));
  ReportReads(state, reader);
}

void BM_GetActive_Canvas(benchmark::State& state) {
  Setup& s = setup();
  Reader reader(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(s.canvas().Layer_GetActive());
  ReportReads(state, reader);
}

// Point i of a small loop inside the rectangle the reader reads, so both share cells.
int PointX(long i) { return -100 + int(i * 3 % 200); }
int PointY(long i) { return int(60 * std::sin(double(i) * 0.01)); }

void BM_StrokeTo_Facade(benchmark::State& state) {
  Setup& s = setup();
  Reader reader(state.range(0) != 0);
  Doc_BeginOneStroke(s.doc);
  long i = 0;
  for (auto _ : state) {
    Doc_StrokeTo(s.doc, s.brush, 0x3366cc, PointX(i), PointY(i), 1.0f, 0.01f);
    ++i;
  }
  Doc_EndOneStroke(s.doc);
  Doc_Flush(s.doc);
  ReportReads(state, reader);
}

void BM_StrokeTo_Canvas(benchmark::State& state) {
  Setup& s = setup();
  Reader reader(state.range(0) != 0);
  s.canvas().SetRecordMode(1);
  s.canvas().BeginOneStroke();
  long i = 0;
  for (auto _ : state) {
    s.canvas().StrokeTo(s.brush, 0x3366cc, PointX(i), PointY(i), 1.0f, 0.01f, nullptr);
    ++i;
  }
  s.canvas().EndOneStroke();
  s.canvas().GetDatabase()->WaitQueuesEmpty();
  ReportReads(state, reader);
}

// Cell rows the newest stroke stored.
double StoredCellsOfNewestStroke() {
  sqlite3* db = nullptr;
  double cells = 0;
  if (sqlite3_open_v2(setup().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = "
                           "(SELECT MAX(StrokeID) FROM StrokesDataInfo)",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      cells = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return cells;
}

void BM_Flush_Idle(benchmark::State& state) {
  Setup& s = setup();
  Doc_Flush(s.doc);
  for (auto _ : state) benchmark::DoNotOptimize(Doc_Flush(s.doc));
}

void BM_WaitQueuesEmpty_Idle(benchmark::State& state) {
  Setup& s = setup();
  s.canvas().GetDatabase()->WaitQueuesEmpty();
  for (auto _ : state) benchmark::DoNotOptimize(s.canvas().GetDatabase()->WaitQueuesEmpty());
}

// A 2,000-point stroke through the facade, then the drain alone timed.
template <class Drain>
void DrainAfterStroke(benchmark::State& state, Drain drain) {
  Setup& s = setup();
  for (auto _ : state) {
    Doc_BeginOneStroke(s.doc);
    for (int i = 0; i < 2000; ++i)
      Doc_StrokeTo(s.doc, s.brush, 0x3366cc, -900 + i * 9 % 1800, -600 + (i / 200) * 120, 1.0f,
                   0.01f);
    Doc_EndOneStroke(s.doc);
    const auto start = Clock::now();
    drain(s);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["cells_stored"] = StoredCellsOfNewestStroke();
}

void BM_Flush_AfterStroke(benchmark::State& state) {
  DrainAfterStroke(state, [](Setup& s) { benchmark::DoNotOptimize(Doc_Flush(s.doc)); });
}

void BM_WaitQueuesEmpty_AfterStroke(benchmark::State& state) {
  DrainAfterStroke(state, [](Setup& s) {
    benchmark::DoNotOptimize(s.canvas().GetDatabase()->WaitQueuesEmpty());
  });
}

}  // namespace

BENCHMARK(BM_GetActive_Facade)->ArgName("worker")->Arg(0)->Arg(1);
BENCHMARK(BM_GetActive_Canvas)->ArgName("worker")->Arg(0)->Arg(1);
BENCHMARK(BM_StrokeTo_Facade)->ArgName("worker")->Arg(0)->Arg(1)->Iterations(bench::inFull(5000, 20));
BENCHMARK(BM_StrokeTo_Canvas)->ArgName("worker")->Arg(0)->Arg(1)->Iterations(bench::inFull(5000, 20));
BENCHMARK(BM_Flush_Idle);
BENCHMARK(BM_WaitQueuesEmpty_Idle);
BENCHMARK(BM_Flush_AfterStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::inFull(8));
BENCHMARK(BM_WaitQueuesEmpty_AfterStroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::inFull(8));

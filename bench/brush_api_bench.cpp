// The brush engine's flat interface: per-point cost against the brush alone, the history
// container against plain zlib, and the memory a history line takes.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Brush.h"
#include "BrushText.h"
#include "Corvelapi.h"
#include "EventHistory.h"
#include "TileStore.h"
#include "TiledSurface.h"

namespace {

// The path is built from the compile definition, so the benchmark reads the brush file from the
// source tree.
const std::string kPen = std::string(TAMLIVO_BRUSH_SOURCE_DIR) + "/pen_1.bru";

// A lap of a circle of radius 400 in 20-px moves.
std::vector<std::pair<int, int>> lap() {
  // n = ceil(2π·400/20) = ceil(125.66) = 126 points, so each move is about 19.95 px, just under
  // 20.
  const int n = int(std::ceil(2 * M_PI * 400 / 20));
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // Points are rounded to whole pixels, since the flat interface is called with integers.
    points.push_back({int(std::lround(400 * std::cos(a))), int(std::lround(400 * std::sin(a)))});
  }
  return points;
}

// The host's read after each point: every dirty tile, then the clear.
template <class Count, class Info, class Clear>
void read_dirty(Count count, Info info, Clear clear) {
  // The count is read once and every entry is read before the single clear, so no entry is cleared
  // while still unread.
  const int n = count();
  for (int i = 0; i < n; ++i) {
    int tx, ty;
    benchmark::DoNotOptimize(info(i, &tx, &ty));
  }
  clear();
}

void BM_CrStrokeToPerPoint(benchmark::State& state) {
  const auto points = lap();
  brushtest::TileStore tiles;
  tiles.log_requests = false;
  CR_HCANVAS canvas = CR_CreateCanvas();
  CR_SetTileProvider(canvas, &tiles);
  // The brush is created from the same file as the direct benchmark, with a null first argument.
  CR_HBRUSH pen = CR_CreateBrush(nullptr, kPen.c_str());
  auto one_lap = [&] {
    for (const auto& [x, y] : points) {
      // 1/120 s between points, as at a 120 Hz input rate.
      CR_StrokeTo(canvas, pen, 0x3366B3, x, y, 1.0f, 1.0f / 120);
      read_dirty([&] { return CR_GetDirtyCount(canvas); },
                 [&](int i, int* tx, int* ty) { return CR_GetDirtyInfo(canvas, i, tx, ty); },
                 [&] { CR_ClearDirty(canvas); });
    }
  };
  // An initial call at the first point with a long interval, then one untimed lap, so the timed
  // laps begin from a stroke already under way rather than from its first point.
  CR_StrokeTo(canvas, pen, 0x3366B3, points[0].first, points[0].second, 1.0f, 5.1f);
  one_lap();
  for (auto _ : state) one_lap();
  // `kIsRate` divides the point count by the time and `kInvert` flips it, so the counter reads as
  // seconds per point. Each iteration adds 126 points.
  state.counters["point"] = benchmark::Counter(double(state.iterations() * points.size()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The brush is destroyed before the canvas it drew on.
  CR_DestroyBrush(nullptr, pen);
  CR_DestroyCanvas(canvas);
}
BENCHMARK(BM_CrStrokeToPerPoint)->Unit(benchmark::kMicrosecond);

void BM_BrushStroketoPerPoint(benchmark::State& state) {
  const auto points = lap();
  brushtest::TileStore tiles;
  tiles.log_requests = false;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  corvel::Brush pen;
  corvel::LoadBrushSettingFromFile(kPen.c_str(), &pen);
  pen.set_color_word(0x3366B3);
  auto one_lap = [&] {
    for (const auto& [x, y] : points) {
      // Each point gets its own begin/end pair and the same dirty read as the flat-interface
      // benchmark, so the gap between the two is the interface's own cost.
      surface.begin_atomic();
      // The interval is computed in float and then widened, to match the float value the flat
      // interface receives.
      pen.stroketo(&surface, float(x), float(y), 1.0f, double(1.0f / 120));
      surface.end_atomic();
      read_dirty([&] { return surface.GetDirtyCount(); },
                 [&](int i, int* tx, int* ty) { return surface.GetDirtyInfo(i, tx, ty); },
                 [&] { surface.ClearDirty(); });
    }
  };
  surface.begin_atomic();
  pen.stroketo(&surface, float(points[0].first), float(points[0].second), 1.0f, 5.1);
  surface.end_atomic();
  one_lap();
  for (auto _ : state) one_lap();
  state.counters["point"] = benchmark::Counter(double(state.iterations() * points.size()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrushStroketoPerPoint)->Unit(benchmark::kMicrosecond);

// 100 000 StrokeTo lines, as a brush that draws nothing leaves them.
corvel::HistoryRecord stroke_lines() {
  corvel::HistoryRecord lines;
  char line[300];
  // The fields vary with i modulo 7, 1500, 900 and 50, so the lines are not identical copies.
  for (int i = 0; i < 100000; ++i) {
    // The 300-byte buffer is far above a line's formatted length, and `snprintf` truncates rather
    // than overflows in any case.
    std::snprintf(line, sizeof line,
                  "StrokeTo canvas = 1700000000, color=%u, x= %d, y= %d, pressure = %f, interval=%f\n\r",
                  0x3366B3u + unsigned(i % 7), 100 + i % 1500, -200 + i % 900, 0.25 + (i % 50) / 100.0,
                  1.0 / 120);
    lines.append(line);
  }
  return lines;
}

// Builds 8 zero bytes, then for each line a 4-byte length of text plus one, in native byte order,
// the text and a NUL. A 90-character line adds 4 + 90 + 1 = 95 bytes. These are the bytes the zlib
// benchmarks compress and the byte count every benchmark here reports.
std::string payload_of(const corvel::HistoryRecord& lines) {
  std::string p(8, '\0');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    const std::uint32_t n = std::uint32_t(l.size() + 1);
    p.append(reinterpret_cast<const char*>(&n), 4);
    p.append(l);
    p.push_back('\0');
  }
  return p;
}

void BM_HistorySave(benchmark::State& state) {
  const auto lines = stroke_lines();
  std::FILE* file = std::tmpfile();
  for (auto _ : state) {
    // Rewinding makes every save overwrite the file from its start. The data is the same each
    // time, so the file does not grow.
    std::rewind(file);
    corvel::save_event_history(lines, file);
  }
  std::fclose(file);
  // Bytes are counted from the payload, not from the file, so the rates line up with the zlib
  // benchmarks.
  state.SetBytesProcessed(state.iterations() * std::int64_t(payload_of(lines).size()));
}
BENCHMARK(BM_HistorySave)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad(benchmark::State& state) {
  const auto lines = stroke_lines();
  std::FILE* file = std::tmpfile();
  corvel::save_event_history(lines, file);
  for (auto _ : state) {
    std::rewind(file);
    corvel::HistoryRecord read;
    corvel::load_event_history(file, &read);
    // Reading the first line keeps the load from being optimised away. It relies on the load
    // producing at least one line.
    benchmark::DoNotOptimize(read[0].data());
  }
  std::fclose(file);
  state.SetBytesProcessed(state.iterations() * std::int64_t(payload_of(lines).size()));
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2Limit(benchmark::State& state) {
  const std::string payload = payload_of(stroke_lines());
  for (auto _ : state) {
    // A fresh buffer each time, as the container writer has.
    std::vector<Bytef> out(compressBound(uLong(payload.size())));
    // On input this is the buffer's capacity; `compress2` replaces it with the compressed length.
    uLongf size = uLongf(out.size());
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(payload.data()), uLong(payload.size()),
              Z_DEFAULT_COMPRESSION);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(payload.size()));
}
BENCHMARK(BM_ZlibCompress2Limit)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressLimit(benchmark::State& state) {
  const std::string payload = payload_of(stroke_lines());
  std::vector<Bytef> packed(compressBound(uLong(payload.size())));
  uLongf packed_size = uLongf(packed.size());
  // Compression is done once, outside the loop; `packed_size` holds the real compressed length
  // used by every `uncompress`.
  compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(payload.data()),
            uLong(payload.size()), Z_DEFAULT_COMPRESSION);
  for (auto _ : state) {
    // A fresh buffer each time, as a reader of a stored history has.
    std::vector<Bytef> out(payload.size());
    uLongf size = uLongf(out.size());
    uncompress(out.data(), &size, packed.data(), packed_size);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(payload.size()));
}
BENCHMARK(BM_ZlibUncompressLimit)->Unit(benchmark::kMillisecond);

// Heap bytes per history line after 100 000 CR_StrokeTo calls of a brush that draws nothing.
void BM_HistoryMemoryPerLine(benchmark::State& state) {
  brushtest::TileStore tiles;
  for (auto _ : state) {
      // `mallinfo2().uordblks` is glibc's count of bytes in allocated chunks. Taking it before the
      // canvas is created puts the canvas's own allocations in the figure too.
      const std::size_t before = mallinfo2().uordblks;
    CR_HCANVAS canvas = CR_CreateCanvas();
    CR_SetTileProvider(canvas, &tiles);
    // A default-constructed `Brush` is passed through the flat interface by casting its pointer to
    // the handle type.
    corvel::Brush* none = new corvel::Brush;
    auto* brush = reinterpret_cast<CR_HBRUSH>(none);
    for (int i = 0; i < 100000; ++i) CR_StrokeTo(canvas, brush, 0x3366B3, i % 1000, i % 700, 0.5f, 1.0f / 120);
    // Read before the canvas is destroyed, so the 100 000 history lines are still held.
    const std::size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_line"] = double(after - before) / 100000.0;
    delete none;
    CR_DestroyCanvas(canvas);
    }
}
BENCHMARK(BM_HistoryMemoryPerLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

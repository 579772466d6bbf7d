// Brush engine benchmarks. Rates are covered pixels (rr ≤ 1) per second, so that the dab loop,
// the plain per-pixel loop and memcpy of 4 bytes a covered pixel can be read side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Brush.h"
#include "RecordingSurface.h"
#include "ReferenceDab.h"
#include "TileStore.h"
#include "TiledSurface.h"

namespace {

constexpr float kX = 32.3f, kY = 31.7f;  // inside tile (0, 0), off the pixel grid

// Counts pixel centres within the radius of (kX, kY), scanning a square whose half-side of radius
// + 2 reaches past every covered pixel. For radius 1, pixel (32, 31) has its centre at offset
// (0.2, −0.2), distance² 0.08 ≤ 1, so it counts.
std::int64_t covered_pixels(float radius) {
  std::int64_t n = 0;
  const int reach = int(radius) + 2;
  for (int py = -reach; py <= reach; ++py) {
    for (int px = -reach; px <= reach; ++px) {
      const double dx = std::floor(kX) + px + 0.5 - kX, dy = std::floor(kY) + py + 0.5 - kY;
      if (dx * dx + dy * dy <= double(radius) * radius) ++n;
    }
  }
  return n;
}

// Tile ranges are inclusive at both ends, hence the +1 in each factor.
struct TileSpan {
  int tx0, tx1, ty0, ty1;
  int count() const { return (tx1 - tx0 + 1) * (ty1 - ty0 + 1); }
};

// Widens the reach to radius + 1 and maps it to 64-px tile indices, flooring twice so negative
// values round down. For radius 9.5 the columns run from −1 to 2 and the rows from −2 to 1: 16
// tiles.
TileSpan tiles_of(float radius) {
  const float rf = radius + 1;
  auto tile = [](float v) { return int(std::floor(std::floor(v) / 64)); };
  return TileSpan{tile(kX - rf), tile(kX + rf), tile(kY - rf), tile(kY + rf)};
}

// Radius ×10 and hardness ×100 as benchmark arguments.
void DabArgs(benchmark::internal::Benchmark* b) {
  // Twelve argument pairs: radii of 1 to 512 px, each at hardness 1.0 and 0.8.
  for (int hardness : {100, 80}) {
    for (int radius10 : {10, 45, 120, 320, 1280, 5120}) b->Args({radius10, hardness});
  }
}

void BM_DrawDab(benchmark::State& state) {
  const float radius = state.range(0) / 10.0f, hardness = state.range(1) / 100.0f;
  brushtest::TileStore tiles;
  tiles.log_requests = false;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  // Tiles are created on this untimed first dab, so the loop repeats the same dab over tiles that
  // already exist.
  surface.draw_dab(kX, kY, radius, 0.8f, 0.6f, 0.4f, 0.5f, hardness, 1, 1, 0);  // allocates
  for (auto _ : state) {
    surface.draw_dab(kX, kY, radius, 0.8f, 0.6f, 0.4f, 0.5f, hardness, 1, 1, 0);
  }
  // Items are covered pixels per dab, so the rate reads in pixels per second.
  state.SetItemsProcessed(state.iterations() * covered_pixels(radius));
}
BENCHMARK(BM_DrawDab)->Apply(DabArgs);

void BM_PlainPerPixelLoop(benchmark::State& state) {
  const float radius = state.range(0) / 10.0f, hardness = state.range(1) / 100.0f;
  const TileSpan span = tiles_of(radius);
  // One zeroed tile per tile of the span, consumed in the same row-major order as the loops below.
  std::vector<brushtest::Tile> tiles(std::size_t(span.count()), brushtest::Tile{});
  for (auto _ : state) {
    std::size_t i = 0;
    for (int ty = span.ty0; ty <= span.ty1; ++ty) {
      for (int tx = span.tx0; tx <= span.tx1; ++tx) {
        brushtest::reference_draw_dab_in_tile(tiles[i++].data(), tx, ty, kX, kY, radius, 0.8f,
                                              0.6f, 0.4f, 0.5f, hardness, 1, 1, 0);
      }
    }
    // `ClobberMemory` keeps the tile writes from being dropped as unused.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * covered_pixels(radius));
}
BENCHMARK(BM_PlainPerPixelLoop)->Apply(DabArgs);

// The limit: 4 bytes a covered pixel copied within buffers the size of the dab's tiles.
void BM_MemcpyLimit(benchmark::State& state) {
  const float radius = state.range(0) / 10.0f;
  // 16 384 bytes per tile is 64 × 64 pixels of 4 bytes.
  const std::size_t size = std::size_t(tiles_of(radius).count()) * 16384;
  // Every covered pixel lies inside the span, so this is never more than `size` and the copy stays
  // within both buffers.
  const std::size_t bytes = std::size_t(covered_pixels(radius)) * 4;
  std::vector<unsigned char> from(size, 1), to(size, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * covered_pixels(radius));
}
BENCHMARK(BM_MemcpyLimit)->Apply([](benchmark::internal::Benchmark* b) {
  // Hardness is fixed at 100, since it plays no part in a copy.
  for (int radius10 : {10, 45, 120, 320, 1280, 5120}) b->Args({radius10, 100});
});

// The pen of the brush and eraser tools.
void pen(corvel::Brush& brush, float log_radius) {
  brush.set_base_value(corvel::BRUSH_OPAQUE, 1);
  brush.set_base_value(corvel::BRUSH_OPAQUE_MULTIPLY, 1);
  brush.set_base_value(corvel::BRUSH_HARDNESS, 1);
  brush.set_base_value(corvel::BRUSH_DABS_PER_BASIC_RADIUS, 1);
  brush.set_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS, 2);
  // `log_radius` arrives as the argument ÷ 10, e.g. 15 → 1.5.
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, log_radius);
  brush.set_color_word(0x3366B3);
}

// One lap of a circle of radius 400 in moves of the given length, at 1/120 s a point.
std::vector<std::pair<float, float>> lap(float move) {
  // For move 20, n = ceil(2513.3/20) = 126 points; for move 100, n = 26.
  const int n = int(std::ceil(2 * M_PI * 400 / move));
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    points.push_back({float(400 * std::cos(a)), float(400 * std::sin(a))});
  }
  return points;
}

// Arguments: move length in px, radius log ×10.
void StrokeArgs(benchmark::internal::Benchmark* b) {
  for (int move : {20, 100}) {
    // Four runs: moves of 20 and 100 px, each at 1.5 and 2.5.
    for (int log10 : {15, 25}) b->Args({move, log10});
  }
}

void BM_StrokePerPoint(benchmark::State& state) {
  const auto points = lap(float(state.range(0)));
  corvel::Brush brush;
  pen(brush, state.range(1) / 10.0f);
  brushtest::TileStore tiles;
  tiles.log_requests = false;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  // A long-interval call at the first point and one untimed lap put the stroke under way and
  // create its tiles before timing starts.
  brush.stroketo(&surface, points[0].first, points[0].second, 1, 5.1);
  for (const auto& p : points) brush.stroketo(&surface, p.first, p.second, 1, 1.0 / 120);
  for (auto _ : state) {
    for (const auto& p : points) brush.stroketo(&surface, p.first, p.second, 1, 1.0 / 120);
    // Clears the dirty entries after each lap, as a host would after reading them, so the list
    // does not carry over from lap to lap.
    surface.ClearDirty();
  }
  state.counters["point"] = benchmark::Counter(double(state.iterations() * points.size()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StrokePerPoint)->Apply(StrokeArgs)->Unit(benchmark::kMicrosecond);

// The same dabs as one lap of BM_StrokePerPoint, drawn directly.
void BM_SameDabsDirect(benchmark::State& state) {
  const auto points = lap(float(state.range(0)));
  corvel::Brush brush;
  pen(brush, state.range(1) / 10.0f);
  brushtest::RecordingSurface recorder;
  brush.stroketo(&recorder, points[0].first, points[0].second, 1, 5.1);
  for (const auto& p : points) brush.stroketo(&recorder, p.first, p.second, 1, 1.0 / 120);
  // The dabs of the starting call and the warm-up lap are discarded, so the recording holds
  // exactly one mid-stroke lap, the same one timed in `BM_StrokePerPoint`.
  recorder.dabs.clear();
  for (const auto& p : points) brush.stroketo(&recorder, p.first, p.second, 1, 1.0 / 120);

  brushtest::TileStore tiles;
  tiles.log_requests = false;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  auto draw_all = [&] {
    for (const auto& d : recorder.dabs) {
      surface.draw_dab(d.x, d.y, d.radius, d.r, d.g, d.b, d.opaque, d.hardness,
                       d.eraser_target_alpha, d.ratio, d.angle);
    }
  };
  // This untimed first pass creates the tiles the dabs touch.
  draw_all();
  for (auto _ : state) {
    draw_all();
    surface.ClearDirty();
  }
  state.counters["point"] = benchmark::Counter(double(state.iterations() * points.size()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Dabs recorded per input point, which relates this time to the per-point time of
  // `BM_StrokePerPoint`.
  state.counters["dabs_per_point"] = double(recorder.dabs.size()) / double(points.size());
}
BENCHMARK(BM_SameDabsDirect)->Apply(StrokeArgs)->Unit(benchmark::kMicrosecond);

// Reading every dirty entry right after a dab of the given radius dirtied them, per entry.
void BM_DirtyListing(benchmark::State& state) {
  const float radius = float(state.range(0));
  // 64 surfaces of 16 tiles give 1024 entries per iteration, and 2 of 729 give 1458, so both sizes
  // read a comparable number.
  const int surfaces = radius > 100 ? 2 : 64;
  brushtest::TileStore tiles;
  tiles.log_requests = false;
  std::vector<std::unique_ptr<corvel::TiledSurface>> all;
  for (int i = 0; i < surfaces; ++i) {
    all.push_back(std::make_unique<corvel::TiledSurface>());
    all.back()->set_provider(&tiles);
    all.back()->begin_atomic();
  }
  const TileSpan span = tiles_of(radius);
  // Clears each surface's list, then requests every tile of the span, which is what fills the list
  // read below. This runs with timing paused.
  auto dirty_all = [&] {
    for (auto& s : all) {
      s->ClearDirty();
      for (int ty = span.ty0; ty <= span.ty1; ++ty)
        for (int tx = span.tx0; tx <= span.tx1; ++tx) s->get_tile_memory(tx, ty, false);
    }
  };
  // Entries are summed over all iterations; with `kIsRate` and `kInvert` the counter reads as
  // seconds per entry.
  std::int64_t entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dirty_all();
    state.ResumeTiming();
    for (auto& s : all) {
      const int n = s->GetDirtyCount();
      for (int i = 0; i < n; ++i) {
        int tx, ty;
        benchmark::DoNotOptimize(s->GetDirtyInfo(i, &tx, &ty));
      }
      entries += n;
    }
  }
  state.counters["entry"] = benchmark::Counter(double(entries),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Reports the span's tile count, 16 or 729.
  state.counters["tiles"] = span.count();
}
BENCHMARK(BM_DirtyListing)->Arg(95)->Arg(800);  // 16 and 729 tiles

}  // namespace

// Text drawing on llvmpipe in an EGL surfaceless context: 100 characters of Latin text along the
// default path with filled edges into a 2048² display texture, against the same text without
// edges and in block layout (the peers), and the path layout alone (no GL). DejaVu Sans at 16 px,
// so the whole text fits the 800-pixel path. The GlyphByGlyph variants draw each letter and edge
// on its own, as before the glyph batch.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "DefaultFont.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "GlyphBatch.h"
#include "RenderText.h"
#include "SKContextInfo.h"
#include "TextureFont.h"

namespace {

constexpr int kSize = 2048;
const std::string kText =
    "The quick brown fox jumps over the lazy dog while five wizards quietly box jugs of mixed "
    "pale ale...";
static_assert(sizeof("The quick brown fox jumps over the lazy dog while five wizards quietly box jugs of mixed "
                     "pale ale...") == 101);

TEXT_DRAWING_FORMAT pathFormat() {
  TEXT_DRAWING_FORMAT f;
  f.FontColor = 0xff208060;
  f.EdgeColor = 0xff000000;
  f.Spacing = 1;
  f.BPx0 = 0, f.BPy0 = 100, f.BPx1 = 50, f.BPy1 = 100;
  f.BPx2 = 700, f.BPy2 = 100, f.BPx3 = 800, f.BPy3 = 100;
  f.bEdge = 1, f.bEFilled = 1, f.EScale = 2, f.EWidth = 2;
  f.LineW = 800, f.LineS = 1;
  return f;
}

struct Setup {
  test::EglWindow window{64, 64};
  int owner = 0;
  std::unique_ptr<CDisplayTexture> target;
  CRenderFont font;

  Setup() {
    CSKContextInfo::GetInstance()->SetCurrentCanvas(&owner);
    target = std::make_unique<CDisplayTexture>(kSize, kSize);
    if (!font.Init(MatchFontFile("DejaVu Sans"), 16, 0)) std::abort();
  }
  ~Setup() {
    font.ClearFontInfo();
    target.reset();
    CSKContextInfo::GetInstance()->RemoveCanvas(&owner);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void renderInto(benchmark::State& state, const TEXT_DRAWING_FORMAT& format, bool batched = true) {
  Setup& s = setup();
  CGlyphBatch::s_bBatchGlyphs = batched;
  const int view[4] = {-1024, -1024, kSize, kSize};
  int bounds[4] = {};
  for (auto _ : state) {
    RenderText(s.target.get(), kText, &format, view, &s.font, bounds, false);
    glFinish();
  }
  CGlyphBatch::s_bBatchGlyphs = true;
}

void BM_RenderTextPath(benchmark::State& state) { renderInto(state, pathFormat()); }
BENCHMARK(BM_RenderTextPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderTextBlock(benchmark::State& state) {
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.TxtMode = 1;
  f.bEdge = 0;
  renderInto(state, f);
}
void BM_RenderTextPathNoEdge(benchmark::State& state) {
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.bEdge = 0;
  renderInto(state, f);
}
BENCHMARK(BM_RenderTextPathNoEdge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderTextPathGlyphByGlyph(benchmark::State& state) { renderInto(state, pathFormat(), false); }
void BM_RenderTextPathNoEdgeGlyphByGlyph(benchmark::State& state) {
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.bEdge = 0;
  renderInto(state, f, false);
}
BENCHMARK(BM_RenderTextPathGlyphByGlyph)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextPathNoEdgeGlyphByGlyph)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetPathPoints(benchmark::State& state) {
  Setup& s = setup();
  const TEXT_DRAWING_FORMAT f = pathFormat();
  const std::wstring text(kText.begin(), kText.end());
  std::vector<CHARACTER_INFO> placed;
  for (auto _ : state) {
    placed.clear();
    GetPathPoints(&f, text, placed, 0, 1, s.font.GetTextureFont());
    benchmark::DoNotOptimize(placed.data());
  }
  state.counters["placed"] = double(placed.size());
}
BENCHMARK(BM_GetPathPoints)->Unit(benchmark::kMicrosecond);

}  // namespace

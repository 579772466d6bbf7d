// One frame of the document view on llvmpipe in an EGL surfaceless context: the window-sized
// middle of a 2048² canvas (tiled paper, three painted layers, the middle one active) drawn into
// a 1440 × 900 target standing in for the window, with the composition done (state 4) or with
// the last one shown scaled while a refresh runs (state 1). The peer draws four bare blended
// 1440 × 900 textured quads through the GL kit, the least the composed frame can cost.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CanvasRefresh.h"
#include "EglWindow.h"
#include "GLState.h"
#include "PaintCanvas.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "TempDir.h"

namespace {

constexpr int kSide = 2048, kWindowW = 1440, kWindowH = 900;
// The window-sized middle of the canvas textures.
constexpr float kS0 = (kSide - kWindowW) / 2.0f, kT0 = (kSide - kWindowH) / 2.0f;

struct Setup {
  test::TempDir dir;
  test::EglWindow window{kWindowW, kWindowH};
};

Setup& setup() {
  static Setup s;
  return s;
}

// A block of one half-transparent premultiplied colour.
std::vector<std::uint8_t> block(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = r / 2;
    pixels[i + 1] = g / 2;
    pixels[i + 2] = b / 2;
    pixels[i + 3] = 128;
  }
  return pixels;
}

std::unique_ptr<CPaintCanvas> paintedCanvas(benchmark::State& state) {
  Setup& s = setup();
  if (!s.window.ok()) {
    state.SkipWithError(s.window.error().c_str());
    return nullptr;
  }
  const auto path = (s.dir / "display.skdb").string();
  std::remove(path.c_str());
  auto canvas = std::make_unique<CPaintCanvas>(path, -kSide / 2, -kSide / 2, kSide, kSide,
                                               nullptr, kSide, kSide);
  canvas->SetRecordMode(1);
  if (canvas->SetBackground("mat-background.png", true, true, 1) != 0) {
    state.SkipWithError("mat-background.png not found");
    return nullptr;
  }
  // Layers 1 (bottom), 2 and 3, each with a 1024² block of its own, then the middle active.
  int ids[3] = {canvas->Layer_GetActive(), 0, 0};
  for (int i = 1; i < 3; ++i) {
    canvas->SetRecordMode(1);
    ids[i] = canvas->Layer_Add(i, kLayerTypePaint);
  }
  const std::uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> pixels = block(1024, colours[i][0], colours[i][1], colours[i][2]);
    canvas->SetRecordMode(1);
    canvas->LayerPaint_ImportImageData(ids[i], pixels.data(), 1024, 1024, -800 + 300 * i,
                                       -600 + 100 * i);
  }
  canvas->SetRecordMode(1);
  canvas->Layer_SetActive(ids[1]);
  refreshUntilDone(*canvas);
  s.window.bind();
  s.window.renderContext().applyWindowProjection();
  return canvas;
}

// Argument 0: state 4, the three canvas textures over the paper. Argument 1: state 1, the
// composition made for the last view shown scaled to a view twice as large.
void BM_DisplayRect(benchmark::State& state) {
  std::unique_ptr<CPaintCanvas> canvas = paintedCanvas(state);
  if (!canvas) return;
  if (state.range(0) == 1) {
    canvas->SetViewRect(-kSide, -kSide, 2 * kSide, 2 * kSide);
    canvas->RefreshLayers(false);
    setup().window.bind();
  }
  for (auto _ : state) {
    canvas->DisplayRect(kS0, kT0, kS0 + kWindowW, kT0 + kWindowH, 0, 0, kWindowW, kWindowH);
    glFinish();
  }
  state.counters["state"] = canvas->GetDisplayState();
  canvas->StopLayerLoaders();
}
BENCHMARK(BM_DisplayRect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: four 2048² textures, their window-sized middles blended one over another.
void BM_FourBlendedWindowQuads(benchmark::State& state) {
  Setup& s = setup();
  if (!s.window.ok()) return state.SkipWithError(s.window.error().c_str());
  std::vector<std::unique_ptr<scene::RenderTexture>> layers;
  for (int i = 0; i < 4; ++i) {
    layers.push_back(scene::RenderTexture::create(kSide, kSide));
    layers.back()->clear(0.25f * float(i), 0.2f, 0.1f, i == 0 ? 1.0f : 0.5f);
  }
  std::shared_ptr<scene::Program> program = scene::programCache().get("ShaderPositionTexture");
  if (!program) return state.SkipWithError("no texture program");
  s.window.bind();
  s.window.renderContext().applyWindowProjection();
  const float positions[] = {0, 0, kWindowW, 0, 0, kWindowH, kWindowW, kWindowH};
  const float s0 = kS0 / kSide, s1 = (kS0 + kWindowW) / kSide;
  const float t0 = kT0 / kSide, t1 = (kT0 + kWindowH) / kSide;
  const float texCoords[] = {s0, t0, s1, t0, s0, t1, s1, t1};
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (auto _ : state) {
    for (const auto& layer : layers) {
      program->use();
      program->setBuiltinUniforms();
      scene::gl::bindTexture2D(layer->textureName());
      scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, texCoords);
    }
    glFinish();
  }
  glDisable(GL_BLEND);
}
BENCHMARK(BM_FourBlendedWindowQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

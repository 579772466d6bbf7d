// The document's GPU passes on llvmpipe in an EGL surfaceless context: one 2048² composition
// through each image filter (the Opactiy filter is the peer), and the read-back of a 2048²
// display texture against raw glReadPixels of the same framebuffer.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CTexture2d.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "ImageFilter.h"
#include "RenderTexture.h"
#include "SKContextInfo.h"

namespace {

// Builds one shared pair of 2048² display textures in a small EGL window, paints a patterned,
// partly transparent picture into the source, and times two things. The first is drawing the
// source into the target through each filter in the filter table, one benchmark per entry. The
// second is reading the target back through its own ReadPixels, against bare glReadPixels of its
// framebuffer. Setup is a function-local static, so every benchmark here reuses the same window,
// textures and picture after the first builds them.
constexpr int kSize = 2048;

struct Setup {
  test::EglWindow window{64, 64};
  // Only the address matters: it is registered as the current canvas before the textures are made
  // and removed in the destructor after they are freed.
  int owner = 0;
  std::unique_ptr<CDisplayTexture> source, target;

  Setup() {
    CSKContextInfo::GetInstance()->SetCurrentCanvas(&owner);
    source = std::make_unique<CDisplayTexture>(kSize, kSize);
    target = std::make_unique<CDisplayTexture>(kSize, kSize);
    // A colourful, partly transparent picture, so no filter takes a shortcut.
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
        // Alpha runs 128 to 255, and each colour is scaled by a / kSize, so it stays at or below
        // alpha; for example, x = 2047 and a = 255 give 2047 * 255 / 2048 = 254.
        const uint8_t a = uint8_t(128 + (x ^ y) % 128);
        p[0] = uint8_t(x * a / kSize);
        p[1] = uint8_t(y * a / kSize);
        p[2] = uint8_t(((x + y) / 2) * a / kSize);
        p[3] = a;
      }
    }
    CTexture2D picture(pixels.data(), kSize, kSize);
    source->DrawTexture2D(&picture, 0, 0, kSize, kSize, 1, 1, false);
  }

  ~Setup() {
    // The textures are released while their canvas is still registered, the reverse of the
    // constructor's order.
    source.reset();
    target.reset();
    CSKContextInfo::GetInstance()->RemoveCanvas(&owner);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_FilterPass(benchmark::State& state, int nAlgorithm) {
  Setup& s = setup();
  if (!s.window.ok()) {
    state.SkipWithError(s.window.error().c_str());
    return;
  }
  CImageFilter filter(nAlgorithm);
  // The filter lives on this stack frame but the source outlives it, which is why the filter is
  // detached again after the loop.
  s.source->SetFilter(&filter, 1.0f);
  for (auto _ : state) {
    s.target->DrawTexture(s.source.get(), 0, 0, kSize, kSize, 1, 1, nullptr);
    // glFinish makes each timed iteration include the rendering the draw queued, not just its
    // submission.
    glFinish();
  }
  s.source->SetFilter(nullptr, 1.0f);
}

void BM_ReadPixels2048(benchmark::State& state) {
  Setup& s = setup();
  std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
  for (auto _ : state) {
    s.target->ReadPixels(pixels.data(), nullptr);
    glFinish();
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_ReadPixels2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: glReadPixels of the same framebuffer with nothing around it.
void BM_RawReadPixels2048(benchmark::State& state) {
  Setup& s = setup();
  std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  // The previous read binding is saved and restored afterwards, so the shared Setup's state is
  // unchanged for the other benchmarks.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.target->GetRenderTexture()->framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto _ : state) {
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
    benchmark::DoNotOptimize(pixels.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
  state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_RawReadPixels2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs during static initialisation and registers BM_FilterPass/<strName> for each table item,
// with its nAlgorithm bound as the argument.
const bool registered = [] {
  const CImageFilterInfo& table = *GetImageFilterInfo();
  for (int i = 0; i < table.GetCount(); ++i) {
    const _structAlgorithmItem& item = *table.GetItem(i);
    benchmark::RegisterBenchmark(("BM_FilterPass/" + item.strName).c_str(), BM_FilterPass,
                                 item.nAlgorithm)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace

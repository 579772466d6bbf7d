// The GL baseline that later display benchmarks state their cost against: clear a 2048×2048 RGBA
// render target and read it back, on llvmpipe in an EGL surfaceless context.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "EglContext.h"

namespace {

// Times clearing a 2048² RGBA8 texture-backed framebuffer and reading all 16 MiB of it back on a
// context made for this run. It also reports bytes per second and the machine's core count, and
// deletes its GL objects afterwards.
constexpr int kSize = 2048;

void BM_ClearAndReadBack2048(benchmark::State& state) {
  // When no context can be made, the run is skipped with the context's error.
  test::EglContext context;
  if (!context.ok()) {
    state.SkipWithError(context.error().c_str());
    return;
  }
  GLuint texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glViewport(0, 0, kSize, kSize);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * 4);
  float shade = 0.0f;
  for (auto _ : state) {
    // The shade steps by 0.1 and wraps to 0 once past 0.9, so each clear differs from the one
    // before it.
    shade = shade > 0.9f ? 0.0f : shade + 0.1f;
    glClearColor(shade, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(pixels.size()));
  // The core count is recorded next to the timing, as llvmpipe's speed depends on it.
  state.counters["cores"] = std::thread::hardware_concurrency();

  // The framebuffer is unbound before its objects are deleted.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ClearAndReadBack2048)->Unit(benchmark::kMillisecond);

}  // namespace

// The GL kit against raw GL doing the same work, on llvmpipe in an EGL surfaceless context.
// Pairs: BM_Kit* and BM_Raw* of one name measure the same drawing.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sched.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "EglWindow.h"
#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderTexture.h"

namespace {

// The targets are 2048 pixels square; 256 cells of 64 fill 32 per row across 8 rows.
constexpr int kTarget = 2048;
constexpr int kCell = 64;
constexpr int kCells = 256;

constexpr const char* kCellVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
)";
// Scales the sampled texel by a uniform opacity.
constexpr const char* kCellFragment = R"(
uniform float opacity;
varying vec2 v_texCoord;
void main() {
  gl_FragColor = texture2D(CC_Texture0, v_texCoord) * opacity;
}
)";

// Texture coordinates in strip order, matching positions (x, y), (x + w, y), (x, y + h), (x + w, y
// + h).
const float kQuadTexCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};

// Builds the 64-square context, two 2048-square render textures, the cell program and texture, and
// one buffer and vertex array for the raw arm.
struct Setup {
  test::EglWindow window{64, 64};
  std::unique_ptr<scene::RenderTexture> target = scene::RenderTexture::create(kTarget, kTarget);
  std::unique_ptr<scene::RenderTexture> source = scene::RenderTexture::create(kTarget, kTarget);
  std::shared_ptr<scene::Program> cellProgram;
  GLuint cellTexture = 0;
  GLuint rawBuffer = 0, rawArray = 0;
  std::vector<std::uint8_t> cellPixels = std::vector<std::uint8_t>(kCell * kCell * 4, 128);

  Setup() {
    cellProgram = scene::Program::fromSources(kCellVertex, kCellFragment);
    // Attribute locations take effect only at link, so they are bound before it.
    cellProgram->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
    cellProgram->bindAttribute(scene::kAttribNameTexCoord, scene::kAttribTexCoords);
    cellProgram->link();
    cellProgram->updateUniforms();
    glGenTextures(1, &cellTexture);
    scene::gl::bindTexture2D(cellTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only allocates storage; each iteration fills it with glTexSubImage2D.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kCell, kCell, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenBuffers(1, &rawBuffer);
    glGenVertexArrays(1, &rawArray);
    // Gives the source a half-transparent, premultiplied colour for BM_*Compose and
    // BM_*ReadPixels.
    source->clear(0.5f, 0.25f, 0, 0.5f);
  }
  ~Setup() {
    scene::gl::deleteTexture(cellTexture);
    glDeleteBuffers(1, &rawBuffer);
    glDeleteVertexArrays(1, &rawArray);
  }
  // False when any piece of GL setup failed; each benchmark then skips.
  bool ok() const { return window.ok() && target && source && cellProgram->isLinked(); }
};

// Raw GL: one textured quad from a vertex buffer with the program already current.
void rawQuad(const Setup& s, float x, float y, float w, float h) {
  // Four strip positions, followed by their texture coordinates starting 8 floats in.
  const float vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h, 0, 0, 1, 0, 0, 1, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, s.rawBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Sets the target, the viewport, the program and a pixel projection once per batch; the uniform
// location lookup is part of what is timed.
void rawBegin(const Setup& s, GLuint framebuffer, GLuint program) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, kTarget, kTarget);
  glUseProgram(program);
  const scene::Mat4 mvp = scene::Mat4::ortho(0, kTarget, 0, kTarget, -1024, 1024);
  glUniformMatrix4fv(glGetUniformLocation(program, "CC_MVPMatrix"), 1, GL_FALSE, mvp.data());
  glBindVertexArray(s.rawArray);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(2);
}

// Restores the window's framebuffer and its 64-square viewport.
void rawEnd(const Setup& s) {
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, s.window.framebuffer());
  glViewport(0, 0, 64, 64);
}

// Cores this process may run on (taskset narrows them).
void finish(benchmark::State& state) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  state.counters["cores"] = cores;
}

// For each of the 256 cells, uploads its pixels and draws its quad through the kit's bind, use and
// uniform calls; cell 33 lands at (64, 64).
void BM_KitCellBatch(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  const int opacity = s.cellProgram->uniformLocation("opacity");
  for (auto _ : state) {
    s.target->begin();
    for (int i = 0; i < kCells; ++i) {
      scene::gl::bindTexture2D(s.cellTexture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kCell, kCell, GL_RGBA, GL_UNSIGNED_BYTE, s.cellPixels.data());
      s.cellProgram->use();
      s.cellProgram->setBuiltinUniforms();
      s.cellProgram->setUniform(opacity, 1.0f);
      const float x = float(i % 32 * kCell), y = float(i / 32 * kCell);
      const float positions[] = {x, y, x + kCell, y, x, y + kCell, x + kCell, y + kCell};
      scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, kQuadTexCoords);
    }
    s.target->end();
    glFinish();
  }
  finish(state);
}

// The same uploads and quads, with the program made current once in rawBegin.
void BM_RawCellBatch(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  const GLuint program = s.cellProgram->id();
  const int opacity = glGetUniformLocation(program, "opacity");
  for (auto _ : state) {
    rawBegin(s, s.target->framebuffer(), program);
    for (int i = 0; i < kCells; ++i) {
      glBindTexture(GL_TEXTURE_2D, s.cellTexture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kCell, kCell, GL_RGBA, GL_UNSIGNED_BYTE, s.cellPixels.data());
      glUniform1f(opacity, 1.0f);
      rawQuad(s, float(i % 32 * kCell), float(i / 32 * kCell), kCell, kCell);
    }
    rawEnd(s);
    glFinish();
  }
  // The raw calls left GL state that the kit's cache does not know of, so the cache is dropped.
  scene::gl::invalidateStateCache();
  finish(state);
}

// Blends the whole source over the whole target in one quad, with premultiplied blending set
// outside the timed loop.
void BM_KitCompose(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const float positions[] = {0, 0, kTarget, 0, 0, kTarget, kTarget, kTarget};
  for (auto _ : state) {
    s.target->begin();
    const auto& program = s.source->program();
    program->use();
    program->setBuiltinUniforms();
    scene::gl::bindTexture2D(s.source->textureName());
    scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, kQuadTexCoords);
    s.target->end();
    glFinish();
  }
  glDisable(GL_BLEND);
  finish(state);
}

void BM_RawCompose(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Takes the cache's position-texture program in place of the source's own.
  const GLuint program = scene::programCache().get("ShaderPositionTexture")->id();
  for (auto _ : state) {
    rawBegin(s, s.target->framebuffer(), program);
    glBindTexture(GL_TEXTURE_2D, s.source->textureName());
    rawQuad(s, 0, 0, kTarget, kTarget);
    rawEnd(s);
    glFinish();
  }
  glDisable(GL_BLEND);
  scene::gl::invalidateStateCache();
  finish(state);
}

// Reads back 2048 × 2048 × 4 = 16,777,216 bytes per iteration.
void BM_KitReadPixels(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  std::vector<std::uint8_t> pixels(std::size_t(kTarget) * kTarget * 4);
  for (auto _ : state) {
    s.source->readPixels(pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  finish(state);
}

void BM_RawReadPixels(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  std::vector<std::uint8_t> pixels(std::size_t(kTarget) * kTarget * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto _ : state) {
    // The source's framebuffer is bound for the read, then the window's is bound again.
    glBindFramebuffer(GL_FRAMEBUFFER, s.source->framebuffer());
    glReadPixels(0, 0, kTarget, kTarget, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, s.window.framebuffer());
    benchmark::DoNotOptimize(pixels.data());
  }
  finish(state);
}

// Sets the same value every time, timing the kit's setUniform call alone.
void BM_KitUnchangedUniform(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  const int opacity = s.cellProgram->uniformLocation("opacity");
  s.cellProgram->setUniform(opacity, 0.5f);
  for (auto _ : state) s.cellProgram->setUniform(opacity, 0.5f);
  finish(state);
}

void BM_RawUnchangedUniform(benchmark::State& state) {
  Setup s;
  if (!s.ok()) return state.SkipWithError("no GL");
  const int opacity = s.cellProgram->uniformLocation("opacity");
  // glUniform1f acts on the current program, so the program is made current once before the loop.
  glUseProgram(s.cellProgram->id());
  for (auto _ : state) glUniform1f(opacity, 0.5f);
  scene::gl::invalidateStateCache();
  finish(state);
}

BENCHMARK(BM_KitCellBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCellBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitCompose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCompose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
// The uniform pair does no drawing, so it keeps the default CPU time.
BENCHMARK(BM_KitUnchangedUniform);
BENCHMARK(BM_RawUnchangedUniform);

}  // namespace

// The GPU filter layer on llvmpipe against raw GL doing the same work on a bare surfaceless EGL
// context, each benchmark timing subject and peer alternately in one loop (the order swapped each
// round). The reported time is the subject's; counters give both medians, their ratio and the
// one-minute load average at the end.
//   BM_Pass: three sources, one render, capture, at the blur's full working size.
//   BM_Bands: a blur-cost shader drawn in 32-row bands against the same filter's whole draw; the
//             p95 of one band's time bounds how long a stop waits.
//   BM_ContextCreate: context, one 64 × 48 render and read-back, against a bare context's clear.
//   BM_CallOverhead: setFloat by location against an eglMakeCurrent pair around glUniform1f.
#include <benchmark/benchmark.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Context.h"
#include "ImageSource.h"
#include "ShortForm.h"
#include "SurfacelessContext.h"
#include "ThreeInputFilter.h"

namespace {

using Clock = std::chrono::steady_clock;
using gpufilter::Image;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

double loadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Subject and peer, alternately; the benchmark's time is the subject's.
struct Interleaved {
  std::vector<double> subject, peer;

  void round(benchmark::State& state, const std::function<void()>& subjectWork,
             const std::function<void()>& peerWork) {
    double s = 0, p = 0;
    if (subject.size() % 2 == 0) {
      auto t = Clock::now();
      subjectWork();
      s = secondsSince(t);
      t = Clock::now();
      peerWork();
      p = secondsSince(t);
    } else {
      auto t = Clock::now();
      peerWork();
      p = secondsSince(t);
      t = Clock::now();
      subjectWork();
      s = secondsSince(t);
    }
    subject.push_back(s);
    peer.push_back(p);
    state.SetIterationTime(s);
  }

  // scale: 1e3 for milliseconds, 1e6 for microseconds, named by unit.
  void report(benchmark::State& state, double scale, const std::string& unit) const {
    const double s = percentile(subject, 0.5), p = percentile(peer, 0.5);
    state.counters["median_" + unit] = s * scale;
    state.counters["peer_median_" + unit] = p * scale;
    state.counters["ratio"] = p > 0 ? s / p : 0;
    state.counters["load1"] = loadAverage();
  }
};

// Inputs with some structure, so no shortcut in the rasteriser applies.
Image pattern(int width, int height, int seed) {
  Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.rgba.data() + (std::size_t(y) * width + x) * 4;
      p[0] = std::uint8_t(x * 3 + seed);
      p[1] = std::uint8_t(y * 5 + seed);
      p[2] = std::uint8_t((x ^ y) + seed);
      p[3] = std::uint8_t(seed == 2 ? ((x / 64 + y / 64) % 2 ? 255 : 0) : 200 + seed);
    }
  }
  return image;
}

constexpr const char* kChannelShader =
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(u_image0, v_texCoord).r, texture2D(u_image1, v_texCoord).g,\n"
    "                      texture2D(u_image2, v_texCoord).b, texture2D(u_image1, v_texCoord).a);\n"
    "}\n";

// The full-size blur's cost: a 13 × 13 grid over a disc of radius 6, two fetches per counted
// sample, slot 0 weighted by 1 − slot 2's alpha.
constexpr const char* kBlurCostShader =
    "uniform float texelWidth;\n"
    "uniform float texelHeight;\n"
    "void main() {\n"
    "  float r = 6.0;\n"
    "  float n = 2.0 * r + 1.0;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  float weight = 0.0;\n"
    "  for (float k = 0.0; k < n * n; k += 1.0) {\n"
    "    float row = floor(k / n);\n"
    "    float dx = k - row * n - r;\n"
    "    float dy = row - r;\n"
    "    if (dx * dx + dy * dy <= r * r) {\n"
    "      vec2 p = v_texCoord + vec2(texelWidth * dx, texelHeight * dy);\n"
    "      float a = texture2D(u_image2, p).a;\n"
    "      sum += (1.0 - a) * texture2D(u_image0, p);\n"
    "      weight += 1.0 - a;\n"
    "    }\n"
    "  }\n"
    "  vec4 here = texture2D(u_image0, v_texCoord);\n"
    "  gl_FragColor = weight > 0.0 ? vec4(sum.rgb / weight, here.a) : here;\n"
    "}\n";

// --- The peer: raw GL on a bare context ------------------------------------------------------

constexpr const char* kRawVertex =
    "#version 120\n"
    "attribute vec2 a_position;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_texCoord = a_position * 0.5 + 0.5; }\n";
constexpr const char* kRawFragmentHead =
    "#version 120\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_image0, u_image1, u_image2;\n";

GLuint rawProgram(const char* fragmentBody) {
  const std::string fragment = std::string(kRawFragmentHead) + fragmentBody;
  const char* sources[2] = {kRawVertex, fragment.c_str()};
  const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const GLuint program = glCreateProgram();
  for (int i = 0; i < 2; ++i) {
    const GLuint shader = glCreateShader(types[i]);
    glShaderSource(shader, 1, &sources[i], nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glBindAttribLocation(program, 0, "a_position");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    glDeleteProgram(program);
    return 0;
  }
  glUseProgram(program);
  const char* samplers[3] = {"u_image0", "u_image1", "u_image2"};
  for (int i = 0; i < 3; ++i) glUniform1i(glGetUniformLocation(program, samplers[i]), i);
  return program;
}

// Three uploads, one draw, one read-back into a new buffer: what a pass cannot do with less.
class RawPass {
 public:
  RawPass(int width, int height, const char* shader) : m_width(width), m_height(height) {
    m_context = egl::SurfacelessContext::create();
    if (!m_context) return;
    egl::SurfacelessContext::Scope scope(*m_context);
    m_program = rawProgram(shader);
    glGenTextures(1, &m_target);
    glBindTexture(GL_TEXTURE_2D, m_target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
    glViewport(0, 0, width, height);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &m_array);
    glBindVertexArray(m_array);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }
  ~RawPass() {
    if (!m_context) return;
    egl::SurfacelessContext::Scope scope(*m_context);
    glDeleteBuffers(1, &m_buffer);
    glDeleteVertexArrays(1, &m_array);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_target);
    glDeleteProgram(m_program);
  }
  bool ok() const { return m_context && m_program; }

  void run(const Image* inputs[3]) {
    egl::SurfacelessContext::Scope scope(*m_context);
    GLuint textures[3];
    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, inputs[i]->width, inputs[i]->height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, inputs[i]->rgba.data());
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // A new image each pass, as a pass hands its result over.
    std::vector<std::uint8_t> out(std::size_t(m_width) * m_height * 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out.data());
    glDeleteTextures(3, textures);
    glActiveTexture(GL_TEXTURE0);
  }

 private:
  std::unique_ptr<egl::SurfacelessContext> m_context;
  int m_width, m_height;
  GLuint m_program = 0, m_target = 0, m_framebuffer = 0, m_array = 0, m_buffer = 0;
};

// --- The subject ----------------------------------------------------------------------------

// Sources made, attached in the blur job's order, rendered and captured; the filter is kept.
bool filterPass(const std::shared_ptr<gpufilter::Context>& context, gpufilter::ThreeInputFilter& filter,
                const Image* inputs[3]) {
  auto a = gpufilter::ImageSource::create(context, *inputs[0]);
  auto b = gpufilter::ImageSource::create(context, *inputs[1]);
  auto c = gpufilter::ImageSource::create(context, *inputs[2]);
  if (!a || !b || !c) return false;
  a->addTarget(filter);
  b->process();
  b->addTarget(filter);
  c->process();
  c->addTarget(filter);
  filter.useNextFrameForImageCapture();
  a->process();
  const auto capture = filter.capture();
  benchmark::DoNotOptimize(capture);
  return capture.has_value();
}

void BM_Pass(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const Image images[3] = {pattern(width, height, 0), pattern(width, height, 1), pattern(width, height, 2)};
  const Image* inputs[3] = {&images[0], &images[1], &images[2]};
  auto context = gpufilter::Context::create();
  RawPass raw(width, height, kChannelShader);
  if (!context || !raw.ok()) return state.SkipWithError("no context");
  gpufilter::ThreeInputFilter filter(context);
  if (!filter.init(kChannelShader)) return state.SkipWithError("no program");
  // Warm up: the process's first draws are slow on llvmpipe.
  if (!filterPass(context, filter, inputs)) return state.SkipWithError("no capture");
  raw.run(inputs);

  Interleaved timing;
  for (auto _ : state) {
    timing.round(state, [&] { filterPass(context, filter, inputs); }, [&] { raw.run(inputs); });
  }
  timing.report(state, 1e3, "ms");
}
BENCHMARK(BM_Pass)->Args({1472, 981})->Iterations(bench::inFull(40, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bands(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  auto context = gpufilter::Context::create();
  if (!context) return state.SkipWithError("no context");
  gpufilter::ThreeInputFilter filter(context);
  if (!filter.init(kBlurCostShader)) return state.SkipWithError("no program");
  filter.setFloat("texelWidth", 1.0f / float(width));
  filter.setFloat("texelHeight", 1.0f / float(height));
  auto a = gpufilter::ImageSource::create(context, pattern(width, height, 0));
  auto b = gpufilter::ImageSource::create(context, pattern(width, height, 1));
  auto c = gpufilter::ImageSource::create(context, pattern(width, height, 2));
  if (!a || !b || !c) return state.SkipWithError("no sources");
  b->process();
  c->process();
  a->addTarget(filter);
  b->addTarget(filter);
  c->addTarget(filter);

  std::vector<double> bandTimes;
  Clock::time_point lastBand{};
  auto stop = [&] {
    const auto now = Clock::now();
    if (lastBand != Clock::time_point{}) bandTimes.push_back(std::chrono::duration<double>(now - lastBand).count());
    lastBand = now;
    return false;
  };
  auto render = [&](bool banded) {
    if (banded) {
      lastBand = {};
      filter.setBanding(32, stop);
    } else {
      filter.setBanding(0, nullptr);
    }
    filter.useNextFrameForImageCapture();
    a->process();
    benchmark::DoNotOptimize(filter.capture());
  };
  render(false);  // warm up
  bandTimes.clear();

  Interleaved timing;
  for (auto _ : state) timing.round(state, [&] { render(true); }, [&] { render(false); });
  timing.report(state, 1e3, "ms");
  state.counters["band_p95_ms"] = percentile(bandTimes, 0.95) * 1e3;
  state.counters["band_median_ms"] = percentile(bandTimes, 0.5) * 1e3;
}
BENCHMARK(BM_Bands)->Args({1472, 1104})->Iterations(bench::inFull(8))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ContextCreate(benchmark::State& state) {
  constexpr int kW = 64, kH = 48;
  const Image images[3] = {pattern(kW, kH, 0), pattern(kW, kH, 1), pattern(kW, kH, 2)};
  const Image* inputs[3] = {&images[0], &images[1], &images[2]};
  bool failed = false;
  auto subject = [&] {
    auto context = gpufilter::Context::create();
    if (!context) {
      failed = true;
      return;
    }
    gpufilter::ThreeInputFilter filter(context);
    failed |= !filter.init(kChannelShader) || !filterPass(context, filter, inputs);
  };
  auto clearPeer = [&] {
    auto context = egl::SurfacelessContext::create();
    if (!context) {
      failed = true;
      return;
    }
    egl::SurfacelessContext::Scope scope(*context);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, kW, kH);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<std::uint8_t> out(std::size_t(kW) * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out.data());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  };
  // The same work in raw GL on a fresh bare context: compile, three uploads, draw, read-back.
  auto passPeer = [&] {
    RawPass raw(kW, kH, kChannelShader);
    failed |= !raw.ok();
    if (raw.ok()) raw.run(inputs);
  };
  const std::function<void()> peer = state.range(0) == 0 ? std::function<void()>(clearPeer) : passPeer;
  subject();  // warm up: the first compile of the process
  peer();
  if (failed) return state.SkipWithError("no context");

  Interleaved timing;
  for (auto _ : state) timing.round(state, subject, peer);
  timing.report(state, 1e3, "ms");
}
// Peer 0: a bare context's clear and read-back. Peer 1: the whole pass in raw GL on a bare context.
BENCHMARK(BM_ContextCreate)->Arg(0)->Arg(1)->Iterations(bench::inFull(20, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallOverhead(benchmark::State& state) {
  constexpr int kCalls = 200;  // per timed block, so the clock's own cost stays out
  auto context = gpufilter::Context::create();
  if (!context) return state.SkipWithError("no context");
  gpufilter::ThreeInputFilter filter(context);
  if (!filter.init("uniform float u_value;\nvoid main() { gl_FragColor = vec4(u_value); }\n")) {
    return state.SkipWithError("no program");
  }
  const int location = filter.uniformLocation("u_value");

  auto bare = egl::SurfacelessContext::create();
  if (!bare || location < 0) return state.SkipWithError("no bare context");
  GLint rawLocation = -1;
  {
    egl::SurfacelessContext::Scope scope(*bare);
    const GLuint program = rawProgram("uniform float u_value;\nvoid main() { gl_FragColor = vec4(u_value); }\n");
    rawLocation = glGetUniformLocation(program, "u_value");
  }
  const EGLDisplay display = bare->display();
  const EGLContext handle = bare->handle();
  // Argument 1: the subject's thread has OpenGL ES bound, a fresh thread's default, which each
  // call binds away from and back.
  const EGLenum subjectApi = state.range(0) == 0 ? EGL_OPENGL_API : EGL_OPENGL_ES_API;

  float value = 0;
  Interleaved timing;
  for (auto _ : state) {
    timing.round(
        state,
        [&] {
          eglBindAPI(subjectApi);
          for (int i = 0; i < kCalls; ++i) filter.setFloat(location, value = 1 - value);
        },
        [&] {
          eglBindAPI(EGL_OPENGL_API);
          for (int i = 0; i < kCalls; ++i) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, handle);
            glUniform1f(rawLocation, value = 1 - value);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
          }
        });
  }
  timing.report(state, 1e6 / kCalls, "us_per_call");
}
BENCHMARK(BM_CallOverhead)->Arg(0)->Arg(1)->Iterations(bench::inFull(200, 2))->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Scene frames and touch dispatch against plain peers doing the same work, on llvmpipe in an EGL
// surfaceless context.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sched.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Director.h"
#include "EglWindow.h"
#include "GLState.h"
#include "GLView.h"
#include "Layer.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderContext.h"
#include "Scene.h"
#include "Sprite.h"
#include "Texture2D.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace {

constexpr int kWidth = 1440, kHeight = 900, kSide = 128;

// Sets the "cores" counter to the number of cores in this process's affinity mask, or to 0 when
// the mask cannot be read.
void cores(benchmark::State& state) {
  cpu_set_t set;
  CPU_ZERO(&set);
  state.counters["cores"] = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Gives sprite i a fixed scattered centre, stepping by 97 and 53 and wrapping so that the whole
// kSide square stays inside the frame; for i = 20, x = 1940 % 1312 + 64 = 692 and y = 1060 % 772 +
// 64 = 352.
scene::Point placeOf(int i) {
  return {float((i * 97) % (kWidth - kSide)) + kSide / 2.0f, float((i * 53) % (kHeight - kSide)) + kSide / 2.0f};
}

// Holds the EGL window and a running scene of sprites that all share one texture; the constructor
// draws one frame before any timing starts.
struct SpriteScene {
  test::EglWindow window{kWidth, kHeight};
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
  scene::Texture2D* texture = nullptr;

  // tints: 0 none on even sprites and one on odd ones, 1 one shared tint on all, 2 each its own.
  explicit SpriteScene(int count, int tints = 0) {
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    // Every byte is 200, so the texture is a uniform grey with alpha 200.
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 200);
    texture = scene::Texture2D::createWithData(pixels, kSide, kSide);
    // Retained here and released in the destructor, so the texture also exists for BM_RawFrame,
    // which builds no sprites.
    texture->retain();
    scene::Scene* root = scene::Scene::create();
    for (int i = 0; i < count; ++i) {
      scene::Sprite* sprite = scene::Sprite::createWithTexture(texture);
      sprite->setPosition(placeOf(i));
      if (tints == 1) {
        sprite->setColor({255, 128, 0});
      } else if (tints == 2) {
        // Each sprite gets a different colour; for i = 3 the colour is (58, 252, 21).
        sprite->setColor({std::uint8_t(55 + i % 200), std::uint8_t(255 - i % 101), std::uint8_t(i * 7 % 256)});
      } else if (i % 2) {
        sprite->setColor({255, 128, 0});
      }
      root->addChild(sprite);
    }
    director.runWithScene(root);
    // The window's context must be bound before mainLoop, because mainLoop draws.
    window.bind();
    director.mainLoop();
  }
  // Purges the shared director and detaches the view before this object's view goes away and the
  // texture is released.
  ~SpriteScene() {
    director.purge();
    director.setOpenGLView(nullptr);
    texture->release();
  }
};

// Runs one frame per iteration; glFinish waits until the driver has drawn it, so real time covers
// the rendering as well as the queueing.
void BM_SceneFrame(benchmark::State& state) {
  SpriteScene s(int(state.range(0)));
  if (!s.window.ok()) return state.SkipWithError("no GL");
  for (auto _ : state) {
    s.director.mainLoop();
    glFinish();
  }
  cores(state);
}

// 200 sprites, one shared tint (0) against each its own (1), interleaved as a pair.
void BM_SceneFrameTint(benchmark::State& state) {
  // An argument of 0 gives all 200 sprites one shared tint; an argument of 1 gives each sprite its
  // own tint.
  SpriteScene s(200, state.range(0) ? 2 : 1);
  if (!s.window.ok()) return state.SkipWithError("no GL");
  // The first frames compile the shader variants.
  for (int i = 0; i < 3; ++i) s.director.mainLoop();
  glFinish();
  for (auto _ : state) {
    s.director.mainLoop();
    glFinish();
  }
  cores(state);
}

// Draws the same squares as BM_SceneFrame with the same places, texture and tints, using
// hand-written GL; SpriteScene(0) supplies only the context, the texture and the program cache.
void BM_RawFrame(benchmark::State& state) {
  SpriteScene s(0);
  if (!s.window.ok()) return state.SkipWithError("no GL");
  const int count = int(state.range(0));
  const GLuint texture = s.texture->name();
  const GLuint program = scene::programCache().get("ShaderPositionTexture_uColor")->id();
  const GLint mvp = glGetUniformLocation(program, "CC_MVPMatrix");
  const GLint colour = glGetUniformLocation(program, "u_color");
  GLuint array = 0, buffer = 0;
  glGenVertexArrays(1, &array);
  glGenBuffers(1, &buffer);
  // The same pixel-to-clip mapping as the frame, so x and y are given in pixels.
  const scene::Mat4 projection = scene::Mat4::ortho(0, kWidth, 0, kHeight, -1024, 1024);
  for (auto _ : state) {
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, projection.data());
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    for (int i = 0; i < count; ++i) {
      const scene::Point c = placeOf(i);
      const float x0 = c.x - kSide / 2.0f, y0 = c.y - kSide / 2.0f, x1 = x0 + kSide, y1 = y0 + kSide;
      // Two triangles: six positions followed by their texture coordinates, which start 12 floats
      // in; v is 1 along the bottom edge and 0 along the top.
      const float v[] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1,
                         0,  1,  1,  1,  0,  0,  1,  1,  1,  0,  0,  0};
      // Odd sprites are orange (1, 0.5, 0) and even ones white, as in SpriteScene's default tints.
      glUniform4f(colour, 1, i % 2 ? 0.5f : 1, i % 2 ? 0 : 1, 1);
      glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(12 * sizeof(float)));
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glBindVertexArray(0);
    glFinish();
  }
  glDeleteVertexArrays(1, &array);
  glDeleteBuffers(1, &buffer);
  // The raw calls changed GL state without the kit's knowledge, so its cache is dropped before the
  // scene is torn down.
  scene::gl::invalidateStateCache();
  cores(state);
}

// Runs 2000 sprites with no current context, so only the director's own work is timed; the context
// is made current again before teardown.
void BM_SceneFrameHeadless(benchmark::State& state) {
  SpriteScene s(2000);
  if (!s.window.ok()) return state.SkipWithError("no GL");
  scene::RenderContext::clearCurrent();
  for (auto _ : state) s.director.mainLoop();
  s.window.renderContext().makeCurrent();
  cores(state);
}

// 200 targeted delegates, priorities -12 to 0, each a node three deep; none claims.
struct HitLayer : scene::Layer {
  static HitLayer* create() {
    auto* layer = new HitLayer;
    layer->init();
    layer->setContentSize({40, 40});
    return scene::autoreleased(layer);
  }
  // The hit test runs, but `&& false` means the layer never claims the touch, so dispatch visits
  // every delegate.
  bool touchBegan(scene::Touch* touch) override {
    return scene::Rect(0, 0, 40, 40).contains(convertToNodeSpace(touch->location())) && false;
  }
};

struct StandardLayer : scene::Layer {
  static StandardLayer* create() {
    auto* layer = new StandardLayer;
    layer->init();
    return scene::autoreleased(layer);
  }
};

// A scene with no GL in which touches go through the director's dispatch.
struct TouchScene {
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
  std::vector<HitLayer*> layers;

  TouchScene() {
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    scene::Scene* root = scene::Scene::create();
    for (int i = 0; i < 200; ++i) {
      scene::Node* a = scene::Node::create();
      scene::Node* b = scene::Node::create();
      // Twenty layers per row, 60 apart; i = 25 sits at (300, 60), and its layer sits 5 further
      // in.
      a->setPosition({float(i % 20) * 60, float(i / 20) * 60});
      b->setPosition({5, 5});
      HitLayer* layer = HitLayer::create();
      layer->setTouchMode(scene::Layer::TouchMode::OneByOne);
      // Priorities run from 0 down to -12; i = 14 gets -1.
      layer->setTouchPriority(-(i % 13));
      layer->setTouchEnabled(true);
      root->addChild(a);
      a->addChild(b);
      b->addChild(layer);
      layers.push_back(layer);
    }
    StandardLayer* standard = StandardLayer::create();
    standard->setTouchEnabled(true);
    root->addChild(standard);
    director.runWithScene(root);
  }
  ~TouchScene() {
    director.purge();
    director.setOpenGLView(nullptr);
  }
};

// One full touch at (300, 400) per iteration: began, moved, ended.
void BM_TouchSequence(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  TouchScene s;
  const int id[] = {1};
  const float x[] = {300}, y[] = {400};
  for (auto _ : state) {
    s.view.handleTouchesBegan(id, x, y);
    s.view.handleTouchesMoved(id, x, y);
    s.view.handleTouchesEnded(id, x, y);
  }
  cores(state);
}

// The same hit test written as a plain loop, with the point converted once outside the loop.
void BM_HitTestLoop(benchmark::State& state) {
  scene::RenderContext::clearCurrent();
  TouchScene s;
  const scene::Point p = s.director.convertToGL({300, 400});
  for (auto _ : state) {
    int hits = 0;
    for (HitLayer* layer : s.layers) hits += scene::Rect(0, 0, 40, 40).contains(layer->convertToNodeSpace(p));
    benchmark::DoNotOptimize(hits);
  }
  cores(state);
}

// Real time is used for the frames because glFinish waits on the driver's work as well as this
// thread's.
BENCHMARK(BM_SceneFrame)->Arg(50)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameTint)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFrame)->Arg(50)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchSequence)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

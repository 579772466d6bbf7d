// Contexts on worker threads: exact passes side by side, each thread left as it was found, and
// objects destroyed on another thread than the one that made them.
#include <gtest/gtest.h>

#include <epoxy/egl.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "EglWindow.h"
#include "PassFixture.h"
#include "RenderContext.h"

using namespace gpufiltertest;
using gpufilter::ImageSource;
using gpufilter::ThreeInputFilter;

namespace {

// This is the number of passes per thread, and each one must be exact.
constexpr int kRuns = 100;

// EGL keeps a current context per client API, so OpenGL is bound before asking which context is
// current.
EGLContext currentOpenGLContext() {
  eglBindAPI(EGL_OPENGL_API);
  return eglGetCurrentContext();
}

// A thread with a GL window of its own current: checks it is still current, with its own
// RenderContext, and that it still clears and reads back.
std::string ownWindowFault(test::EglWindow& window, EGLContext own) {
  if (currentOpenGLContext() != own) return "the thread's own EGL context is no longer current";
  if (scene::RenderContext::current() != &window.renderContext()) return "the thread's RenderContext changed";
  window.bind();
  // 0.25, 0.5 and 0.75 × 255 are 63.75, 127.5 and 191.25, checked as 64, 128 and 191 within 1.
  window.clear(0.25f, 0.5f, 0.75f, 1.0f);
  const auto pixel = window.pixel(7, 3);
  if (std::abs(pixel[0] - 64) > 1 || std::abs(pixel[1] - 128) > 1 || std::abs(pixel[2] - 191) > 1 ||
      pixel[3] != 255) {
    return "the thread's own context no longer clears and reads back";
  }
  return {};
}

}  // namespace

TEST(GpuFilterThreads, TwoContextsSideBySideLeaveEachThreadAsFound) {
  std::atomic<int> exactWithOwn{0}, exactBare{0};
  std::string ownFault, bareFault;
  Pass handedOver;
  std::shared_ptr<gpufilter::Context> handedContext;

  // This thread first makes its own window's context current. After each pass it checks that the
  // filter left that context current and still drawing.
  std::thread withOwn([&] {
    test::EglWindow window(16, 8);
    if (!window.ok()) {
      ownFault = window.error();
      return;
    }
    const EGLContext own = currentOpenGLContext();
    auto context = gpufilter::Context::create();
    if (!context) {
      ownFault = "no filter context";
      return;
    }
    for (int i = 0; i < kRuns && ownFault.empty(); ++i) {
      if (channelPassFault(context).empty()) ++exactWithOwn;
      ownFault = ownWindowFault(window, own);
    }
  });

  // This thread has no context of its own. After each call, check records the first call that left
  // an EGL context or a RenderContext current.
  std::thread bare([&] {
    std::string step;
    auto check = [&](const char* name) {
      if (!bareFault.empty()) return;
      // Both checks run on the same call. When both fail, the RenderContext message replaces the
      // EGL one.
      if (currentOpenGLContext() != EGL_NO_CONTEXT) bareFault = std::string("EGL context left current by ") + name;
      if (scene::RenderContext::current()) bareFault = std::string("RenderContext left current by ") + name;
    };
    auto context = gpufilter::Context::create();
    check("Context::create");
    if (!context) return;
    for (int i = 0; i < kRuns && bareFault.empty(); ++i) {
      Pass pass;
      pass.filter = std::make_unique<ThreeInputFilter>(context);
      pass.filter->init(kChannelShader);
      check("init");
      pass.filter->setFloat("u_nothing", 1);
      check("setFloat");
      pass.a = ImageSource::create(context, inputA());
      pass.b = ImageSource::create(context, inputB());
      pass.c = ImageSource::create(context, inputC());
      check("ImageSource::create");
      // A failed source creation ends the loop, which leaves exactBare short of kRuns.
      if (!pass.a || !pass.b || !pass.c) break;
      pass.a->addTarget(*pass.filter);
      check("addTarget");
      pass.b->process();
      check("process");
      pass.b->addTarget(*pass.filter);
      pass.c->process();
      pass.c->addTarget(*pass.filter);
      check("addTarget of a processed source");
      pass.filter->useNextFrameForImageCapture();
      pass.a->process();
      check("process that renders");
      if (difference(pass.filter->capture(), expectedChannels()).empty()) ++exactBare;
      check("capture");
      pass.b->removeAllTargets();
      check("removeAllTargets");
      // The last run's pass goes to the main thread along with a reference to its context. The
      // reset below then releases only this thread's reference.
      if (i + 1 == kRuns) {
        handedOver = std::move(pass);
        handedContext = context;
      }
    }
    context.reset();
    check("the context's destruction");
  });

  withOwn.join();
  bare.join();
  EXPECT_EQ(ownFault, "");
  EXPECT_EQ(bareFault, "");
  EXPECT_EQ(exactWithOwn.load(), kRuns);
  EXPECT_EQ(exactBare.load(), kRuns);

  // The bare thread's last filter and sources, destroyed by a thread with a context of its own.
  ASSERT_NE(handedOver.filter, nullptr);
  std::thread destroyer([&] {
    test::EglWindow window(16, 8);
    if (!window.ok()) {
      ownFault = window.error();
      return;
    }
    const EGLContext own = currentOpenGLContext();
    // Destroying the handed pass here runs its teardown on a thread other than the one that made
    // it, with another context current.
    handedOver = Pass{};
    ownFault = ownWindowFault(window, own);
    // The handed context must still give an exact pass after its objects were destroyed on this
    // thread.
    if (ownFault.empty() && !channelPassFault(handedContext).empty()) ownFault = "the context fails after the destruction";
    handedContext.reset();
    if (ownFault.empty()) ownFault = ownWindowFault(window, own);
  });
  destroyer.join();
  EXPECT_EQ(ownFault, "");
}

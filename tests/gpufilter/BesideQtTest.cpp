// The filter layer beside a Qt GL widget in one process: a worker's passes while the GUI thread
// repaints, and filter objects destroyed or called inside paintGL with Qt's context current.
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include "PassFixture.h"
#include "TimeLimits.h"

using namespace gpufiltertest;

namespace {

constexpr QColor kClear(51, 102, 153);

// Clears to kClear each frame; runs a hook once inside paintGL when one is set.
class ClearWidget : public QOpenGLWidget {
 public:
  std::function<void()> hook;
  std::atomic<int> frames{0};

 protected:
  void paintGL() override {
    if (hook) std::exchange(hook, nullptr)();
    auto* f = context()->functions();
    f->glClearColor(kClear.redF(), kClear.greenF(), kClear.blueF(), 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    ++frames;
  }
};

// Inside paintGL: Qt's context is current and our calls ran: does Qt's context still draw?
bool qtContextDraws(QOpenGLWidget& widget) {
  if (QOpenGLContext::currentContext() != widget.context()) return false;
  auto* f = widget.context()->functions();
  f->glClearColor(0, 1, 0, 1);
  f->glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  f->glReadPixels(widget.width() / 2, widget.height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return pixel[0] == 0 && pixel[1] == 255 && pixel[2] == 0;
}

// Runs a hook inside the widget's next paint and waits for it.
bool runInPaint(ClearWidget& widget, std::function<void()> work) {
  std::atomic<bool> done{false};
  widget.hook = [&] {
    work();
    done = true;
  };
  widget.update();
  return QTest::qWaitFor([&] { return done.load(); }, test::kHangMs);
}

// Runs work on a thread of its own, as the plug-in's worker would, and waits for it.
void onWorker(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace

TEST(GpuFilterBesideQt, WorkerPassesAndPaintGLCallsLeaveQtsContextWorking) {
  ClearWidget widget;
  widget.resize(96, 64);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, test::kHangMs));
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, &widget, [&] { widget.update(); });
  repaint.start(33);

  constexpr int kRuns = 200;
  std::atomic<int> exact{0};
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    auto context = gpufilter::Context::create();
    for (int i = 0; context && i < kRuns; ++i) {
      if (channelPassFault(context).empty()) ++exact;
    }
    workerDone = true;
  });

  // A second context whose objects, made on a worker, meet Qt's context inside paintGL.
  std::shared_ptr<gpufilter::Context> context;
  Pass pass;
  onWorker([&] {
    context = gpufilter::Context::create();
    if (context) pass = preparePass(context);
  });
  ASSERT_NE(pass.filter, nullptr);
  const int location = [&] {
    int l = -1;
    onWorker([&] { l = pass.filter->uniformLocation("u_image1"); });
    return l;
  }();
  ASSERT_GE(location, 0);

  std::string stderrText;
  bool drawsAfter = false;
  // Destroying a source and detaching one (the view's teardown) work there; setFloat cannot.
  ASSERT_TRUE(runInPaint(widget, [&] {
    testing::internal::CaptureStderr();
    pass.c.reset();
    pass.b->removeAllTargets();
    pass.filter->setFloat(location, 1);
    stderrText = testing::internal::GetCapturedStderr();
    drawsAfter = qtContextDraws(widget);
  }));
  EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
  EXPECT_NE(stderrText.find("setFloat"), std::string::npos) << stderrText;
  EXPECT_TRUE(drawsAfter) << "Qt's context is not current or does not draw after our calls";

  // The source destroyed in paintGL is freed on the context's next use; the pass there is exact.
  std::string fault;
  bool reattached = false;
  onWorker([&] {
    reattached = pass.b->addTarget(*pass.filter);
    pass = Pass{};
    fault = channelPassFault(context);
  });
  EXPECT_TRUE(reattached) << "removeAllTargets inside paintGL did not detach";
  EXPECT_EQ(fault, "");

  // The context's destruction inside paintGL; Qt's context draws on.
  ASSERT_TRUE(runInPaint(widget, [&] {
    context.reset();
    drawsAfter = qtContextDraws(widget);
  }));
  EXPECT_TRUE(drawsAfter);

  EXPECT_TRUE(QTest::qWaitFor([&] { return workerDone.load(); }, 60000));
  worker.join();
  EXPECT_EQ(exact.load(), kRuns);

  const int before = widget.frames;
  EXPECT_TRUE(QTest::qWaitFor([&] { return widget.frames >= before + 2; }, test::kHangMs));
  const QImage frame = widget.grabFramebuffer();
  EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), kClear);
}

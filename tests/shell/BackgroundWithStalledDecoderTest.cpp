// A background picture from a file while the decoder helper is stalled: setting it, and undoing and
// redoing its change, return at once; the window's loop goes on turning while the picture is
// decoded, and the window shows it once the helper goes on, decoded once, never on the window's
// thread.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "CIEAGLView.h"
#include "DocumentShell.h"
#include "ImageDecoder.h"
#include "LoopGaps.h"
#include "StalledDecoder.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

using test::kLoopWaitMs;
using test::kStallMs;

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

class BackgroundWithStalledDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
  }

  // A 400 x 300 PNG of one colour; its path.
  std::string picture(const char* name, QColor colour) {
    QImage image(400, 300, QImage::Format_RGBA8888);
    image.fill(colour);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  // The window's centre, where the canvas origin and a centred picture lie.
  QColor centre() const {
    const QImage frame = shell.view()->grabFramebuffer();
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
  }
  // Turns the window's loop until its centre shows the colour, or a hang's limit passes.
  bool shows(const QColor& colour) const {
    return QTest::qWaitFor([&] { return near(centre(), colour); }, test::kHangMs);
  }
  void setBackground(const std::string& path) {
    DocumentGlScope scope;
    ASSERT_EQ(Doc_SetBackground(view->canvas(), path.c_str(), 0, 0), 0);
  }
  void trigger(const char* item) { test::findAction(shell.window(), item)->trigger(); }

  // The act, while the helper is stalled until a timer of the window's loop lets it go on.
  void whileStalled(const std::function<void()>& act, const QColor& colour) {
    test::StalledDecoder decoder;
    ASSERT_TRUE(decoder.stall()) << "no decoder helper runs";
    const std::uint64_t here = imageio::detail::decodesOnThisThread();
    const std::uint64_t all = imageio::detail::decodesInProcess();
    test::LoopGaps gaps;
    bool resumed = false;
    QObject timers;  // the timer goes with the call, fired or not
    QTimer::singleShot(kStallMs, &timers, [&] {
      resumed = true;
      decoder.resume();
    });
    gaps.start();
    act();
    const bool returnedFirst = !resumed;
    // The frames take the picture once it has come: they keep coming while the document says so.
    const int refreshingAfter = Doc_IsRefreshing(view->canvas());
    const bool taken = QTest::qWaitFor([&] { return Doc_IsRefreshing(view->canvas()) == 0; }, test::kHangMs);
    gaps.end();

    EXPECT_TRUE(returnedFirst) << "the change waited for the stalled decoder";
    EXPECT_EQ(refreshingAfter, 1);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(near(centre(), colour)) << "the window shows " << centre().name().toStdString();
    EXPECT_LT(gaps.longestWaitMs(), kLoopWaitMs)
        << "the window's loop waited; longest between turns " << gaps.longestGapMs() << " ms";
    EXPECT_GT(gaps.ticks(), 0);
    EXPECT_EQ(imageio::detail::decodesOnThisThread(), here) << "the window's thread asked the decoder helper";
    EXPECT_EQ(imageio::detail::decodesInProcess() - all, 1u);
  }

  test::LaunchedShell shell;
  DrawView* view = nullptr;
  test::TempDir dir;
};

TEST_F(BackgroundWithStalledDecoder, SettingAPictureTurnsTheLoopUntilItShows) {
  const std::string blue = picture("blue.png", Qt::blue);
  whileStalled([&] { view->setBackgroundImage(blue, false, false); }, Qt::blue);
}

TEST_F(BackgroundWithStalledDecoder, UndoAndRedoOfAChangeTurnTheLoopUntilItShows) {
  const std::string red = picture("red.png", Qt::red);
  const std::string blue = picture("blue.png", Qt::blue);
  ASSERT_NO_FATAL_FAILURE(setBackground(red));
  ASSERT_TRUE(shows(Qt::red));
  ASSERT_NO_FATAL_FAILURE(setBackground(blue));
  ASSERT_TRUE(shows(Qt::blue));
  whileStalled([&] { trigger("Undo Painting Step"); }, Qt::red);
  whileStalled([&] { trigger("Redo Painting Step"); }, Qt::blue);
}

}  // namespace

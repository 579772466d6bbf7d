// An image import while the decoder helper is stalled: the import waits for its decode off the
// window's thread, so the window's loop goes on turning, and once the helper goes on the picture
// comes in as the same layer. A file dropped while it waits is not taken.
#include <gtest/gtest.h>

#include <QImage>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "CIEAGLView.h"
#include "DocumentShell.h"
#include "ImageDecoder.h"
#include "LoopGaps.h"
#include "StalledDecoder.h"
#include "TempDir.h"

#include <utility>

namespace {

using test::kLoopWaitMs;
using test::kStallMs;

class ImportWithStalledDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
    QImage image(60, 40, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
  }
  int layerCount() {
    DocumentGlScope scope;
    return Doc_Layer_GetCount(view->canvas());
  }

  test::LaunchedShell shell;
  DrawView* view = nullptr;
  test::TempDir dir;
  const QString picture = QString::fromStdString((dir / "red.png").string());
};

TEST_F(ImportWithStalledDecoder, TheWindowTurnsWhileTheImportWaitsForItsDecode) {
  test::StalledDecoder decoder;
  ASSERT_TRUE(decoder.stall()) << "no decoder helper runs";
  const int layers = layerCount();
  test::BusRecorder added("notificationTableViewAddLayer");

  test::LoopGaps gaps;
  bool resumed = false;
  const auto resume = [&] {
    if (std::exchange(resumed, true)) return;
    gaps.end();
    decoder.resume();
  };
  bool dropTaken = true;
  QObject timers;  // the timers go with the test, fired or not
  QTimer::singleShot(kStallMs / 2, &timers, [&] {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shell.view(), &drop);
    dropTaken = drop.isAccepted();
  });
  QTimer::singleShot(kStallMs, &timers, resume);
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  gaps.start();
  const bool imported = shell.controller().openFile(picture);
  // Only the timer lets the decoder go on: an import that waited for it returns after the timer.
  const bool returnedAfterResume = resumed;
  resume();  // a held loop ran no timer

  EXPECT_TRUE(returnedAfterResume) << "the import did not wait for the stalled decoder";
  EXPECT_LT(gaps.longestWaitMs(), kLoopWaitMs)
      << "the window's loop waited while the import did; longest between turns " << gaps.longestGapMs() << " ms";
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "the window's thread asked the decoder helper";
  EXPECT_GT(gaps.ticks(), 0);
  EXPECT_FALSE(dropTaken) << "a second import began beside the waiting one";
  ASSERT_TRUE(imported);
  EXPECT_EQ(added.count, 1);
  EXPECT_EQ(layerCount(), layers + 1);
  EXPECT_EQ(shell.controller().documentAlert(), nullptr);
}

}  // namespace

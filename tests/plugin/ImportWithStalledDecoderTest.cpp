// A photo import in the real program's window while the decoder helper is stalled. The photo's
// decode waits on the import's own thread, and the window's loop goes on turning meanwhile. The
// helper is stalled again as that decode hands its result to the window: placing the photo (its
// layers and the bundle's background picture) asks nothing of the helper, so the photo comes in
// with its background while the helper still does not answer.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <utility>

#include "BgrPicture.h"
#include "CutFixture.h"
#include "ImageDecoder.h"
#include "LoopGaps.h"
#include "PluginInWindow.h"
#include "StalledDecoder.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using test::kLoopWaitMs;
using test::kStallMs;

// Runs once, before the first queued call the watched object receives once armed: the end of the
// import's decode, handed to the scribble view.
class BeforeQueuedCall : public QObject {
 public:
  BeforeQueuedCall(QObject* watched, std::function<void()> action) : m_action(std::move(action)) {
    watched->installEventFilter(this);
  }
  std::atomic<bool> armed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall && armed.exchange(false)) m_action();
    return false;
  }

 private:
  std::function<void()> m_action;
};

class ImportWithStalledDecoder : public PluginInWindowTest<int> {
 protected:
  ScribbleView* scribble() const { return main->scribbleView(); }
  bool photoIs(int width, int height) const {
    return scribble()->engine().photo().width == width && scribble()->engine().photo().height == height;
  }
  std::string background() const {
    char name[DOC_STRING_MAX] = "";
    DocumentGlScope scope;
    Doc_GetBackground(static_cast<CANVAS_HANDLE>(main->skContext()), name);
    return name;
  }

  test::TempDir dir;
};

TEST_F(ImportWithStalledDecoder, TheWindowTurnsAndThePhotoComesInWithItsBackground) {
  const fs::path path = dir / "photo.png";
  ASSERT_TRUE(test::writeBgrPicture(path, test::makeCutFixture(300, 200).image));
  test::StalledDecoder decoder;
  ASSERT_TRUE(decoder.stall()) << "no decoder helper runs";

  // The helper stalls again once the photo is decoded, and stays so until the photo is in.
  bool stalledForPlacing = false;
  BeforeQueuedCall decoded(scribble(), [&] { stalledForPlacing = decoder.stall(); });
  ScribbleEngine::JobHooks hooks;
  hooks.decoding = [&](const std::string&) { decoded.armed = true; };
  scribble()->engine().setJobHooks(std::move(hooks));

  test::LoopGaps gaps;
  bool resumed = false;
  QObject timers;  // the timer goes with the test, fired or not
  QTimer::singleShot(kStallMs, &timers, [&] {
    gaps.end();
    decoder.resume();
    resumed = true;
  });
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  gaps.start();
  WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(path.string())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return photoIs(300, 200); }, test::kHangMs));

  ASSERT_TRUE(resumed);
  EXPECT_LT(gaps.longestWaitMs(), kLoopWaitMs)
      << "the window's loop waited while the import did; longest between turns " << gaps.longestGapMs() << " ms";
  EXPECT_GT(gaps.ticks(), 0);
  EXPECT_TRUE(stalledForPlacing);
  EXPECT_EQ(background(), "mat-background.png") << "the background waited for the stalled helper";
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "the window's thread asked the decoder helper";
}

}  // namespace

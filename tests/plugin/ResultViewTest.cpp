// The result view as a widget: what it draws where, the composite it saves and copies, its
// blur-type buttons and metrics slider, and where its mouse and wheel events go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>

#include "EventLoopWaits.h"
#include "ImageDecoder.h"
#include "MyCustomedSliderCell.h"
#include "ResultControlBar.h"
#include "ResultViewFixture.h"
#include "ShowImageView.h"
#include "TempDir.h"
#include "WindowNotificationCenter.h"

namespace {

using test::kHalfPixel;
using test::kPhotoPixel;
using test::kSubjectPixel;

// Counts one event type reaching a widget.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++count;
    // Returning false lets the event go on, so counting never changes what the widget does with
    // it.
    return false;
  }

 private:
  QEvent::Type m_type;
};

class PluginResultView : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window.resize(640, 400);
    m_view = new ShowImageView(&m_window);
    // A pane smaller than the photo: composites must not take the pane's size.
    m_view->setGeometry(20, 20, 200, 140);
    m_bar = new QWidget(&m_window);
    m_bar->setGeometry(0, 320, 640, 64);
    // The controls go into m_bar, which is a sibling of the pane and not inside it.
    m_view->buildControls(m_bar);
    m_view->setScribbleLink(&m_scribble);
    m_window.show();
    // An ASSERT in SetUp ends the test before its body runs if the window is not shown in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, test::kHangMs));
  }

  void load() {
    // The size is set before the images. The cut-out is the foreground and the photo is the
    // background.
    m_view->setImageSize(test::kPhotoWidth, test::kPhotoHeight);
    m_view->setImage(test::makeCutOut());
    m_view->setBGImage(test::makePhoto());
  }

  static std::string signatureOf(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // An unopenable file gives an empty string, so the signature comparison fails instead of
    // throwing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(6).toHex().toStdString();
  }

  QWidget m_window;
  QWidget* m_bar = nullptr;
  ShowImageView* m_view = nullptr;
  test::RecordingScribble m_scribble;
  test::TempDir m_dir;
};

// ---- output ---------------------------------------------------------------------------------------

TEST_F(PluginResultView, SaveWritesTheTypeTheExtensionNamesExactly) {
  load();
  struct Case {
    const char* name;
    const char* signature;  // leading bytes in hex
  };
  // Only lower-case png, jpg, bmp, tiff and gif pick their own format. .jpeg, upper-case .JPG,
  // .tif and a bare name all come out as PNG.
  const Case cases[] = {
      {"a.png", "89504e47"}, {"a.jpg", "ffd8ff"},   {"a.bmp", "424d"},      {"a.tiff", "49492a00"},
      {"a.gif", "474946"},   {"a.jpeg", "89504e47"}, {"a.JPG", "89504e47"}, {"a.tif", "89504e47"},
      {"noextension", "89504e47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with "unset" proves that a successful save clears the reason.
    QString failure = "unset";
    EXPECT_TRUE(m_view->saveImage(QString::fromStdString((m_dir / c.name).string()), &failure));
    EXPECT_TRUE(failure.isEmpty());
    // Only as many leading hex digits as the expected signature holds are compared.
    EXPECT_EQ(signatureOf(m_dir / c.name).substr(0, std::strlen(c.signature)), c.signature);
  }
}

TEST_F(PluginResultView, SavedPngIsTheCompositeAtThePhotosSize) {
  load();
  const auto path = m_dir / "composite.png";
  ASSERT_TRUE(m_view->saveImage(QString::fromStdString(path.string())));
  imageio::Image decoded;
  ASSERT_TRUE(imageio::readImage(path.string(), decoded));
  ASSERT_EQ(decoded.width, test::kPhotoWidth);
  ASSERT_EQ(decoded.height, test::kPhotoHeight);
  const auto at = [&](QPoint p) {
    const std::uint8_t* px = decoded.rgba.data() + (std::size_t(p.y()) * decoded.width + p.x()) * 4;
    return qRgba(px[0], px[1], px[2], px[3]);
  };
  EXPECT_EQ(at(kSubjectPixel), qRgba(255, 0, 0, 255));
  EXPECT_EQ(at(kPhotoPixel), test::photoColour(kPhotoPixel));
  // Half red over the photo: source-over, foreground last.
  const QRgb under = test::photoColour(kHalfPixel), half = at(kHalfPixel);
  // Under (40, 150) the photo is (20, 115, 120). Half red over it gives red 128 + 10 = 138 and
  // blue 60. The tolerance of 2 allows for rounding.
  EXPECT_NEAR(qRed(half), 128 + qRed(under) / 2, 2);
  EXPECT_NEAR(qBlue(half), qBlue(under) / 2, 2);
  // The photo is opaque, so the composite is opaque whatever the cut-out's alpha.
  EXPECT_EQ(qAlpha(half), 255);
}

TEST_F(PluginResultView, CopyPutsTheCompositeOnTheClipboard) {
  load();
  ASSERT_TRUE(m_view->copyToClipboard());
  // Both sides are converted to the same format, so the comparison is of pixels and not of
  // formats.
  const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
  const QImage expected = m_view->composite().convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(copied.size(), QSize(test::kPhotoWidth, test::kPhotoHeight));
  EXPECT_EQ(copied, expected);
}

TEST_F(PluginResultView, WithoutBothImagesNothingIsSavedOrCopied) {
  // The text acts as a marker: any copy would replace it.
  QApplication::clipboard()->setText("before");
  const auto path = m_dir / "none.png";
  QString failure = "unset";
  EXPECT_FALSE(m_view->copyToClipboard());
  EXPECT_FALSE(m_view->saveImage(QString::fromStdString(path.string()), &failure));
  m_view->setImage(test::makeCutOut());  // the cut-out alone is not enough
  EXPECT_FALSE(m_view->saveImage(QString::fromStdString(path.string()), &failure));
  EXPECT_FALSE(m_view->copyToClipboard());
  // Refusals for missing images are not write failures, so they leave the reason empty.
  EXPECT_TRUE(failure.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(PluginResultView, AFailedWriteSaysWhy) {
  load();
  // A directory under the target's name makes the write fail, and the directory must survive.
  std::filesystem::create_directory(m_dir / "folder.png");
  QString failure;
  EXPECT_FALSE(m_view->saveImage(QString::fromStdString((m_dir / "folder.png").string()), &failure));
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder.png"));
}

TEST_F(PluginResultView, NullImagesAreIgnoredAndBlurredBackgroundsReplaceOnlyTheDisplay) {
  load();
  // Null images are ignored, so the loaded cut-out and photo stay.
  m_view->setImage(nullptr);
  m_view->setBGImage(nullptr);
  m_view->setBgCGImage(nullptr);
  EXPECT_EQ(m_view->composite().pixel(kSubjectPixel), qRgba(255, 0, 0, 255));
  // The green picture is half the photo's size and is stretched to 300 × 200.
  m_view->setBgCGImage(test::makeFilled(150, 100, 0x00FF00FF));
  // Scaled to the photo's size, under the cut-out; the photo stays the source of blurs.
  EXPECT_EQ(m_view->composite().pixel(kPhotoPixel), qRgba(0, 255, 0, 255));
  EXPECT_EQ(m_view->composite().pixel(kSubjectPixel), qRgba(255, 0, 0, 255));
  ASSERT_TRUE(m_view->photo());
  EXPECT_EQ(m_view->photo()->width, test::kPhotoWidth);
}

// ---- drawing ----------------------------------------------------------------------------------------

TEST_F(PluginResultView, DrawsThePhotoInTheImageRectangleGivenYUp) {
  load();
  // 150 × 100 at 10 from the left and 10 from the bottom of the 200 × 140 pane: Qt rows 30 to 130.
  m_view->changeImageRect({10, 10, 150, 100});
  EXPECT_EQ(m_view->imageRectQt(), QRectF(10, 30, 150, 100));
  const QImage shot = m_view->grab().toImage();
  // The rectangle is half the photo's size, so photo pixel (x, y) lands at (10 + x/2, 30 + y/2).
  // The subject pixel lands at (70, 65) and the photo pixel at (135, 40).
  const auto inPane = [](QPoint photoPixel) { return QPoint(10 + photoPixel.x() / 2, 30 + photoPixel.y() / 2); };
  EXPECT_EQ(shot.pixel(inPane(kSubjectPixel)), qRgb(255, 0, 0));
  const QRgb photo = test::photoColour(kPhotoPixel), shown = shot.pixel(inPane(kPhotoPixel));
  // Red is not checked. The tolerance allows for the filtering done when the image is scaled down.
  EXPECT_NEAR(qBlue(shown), qBlue(photo), 3);
  EXPECT_NEAR(qGreen(shown), qGreen(photo), 3);
  EXPECT_EQ(shot.pixel(5, 60), ShowImageView::kBackdrop);    // left of the rectangle
  EXPECT_EQ(shot.pixel(100, 20), ShowImageView::kBackdrop);  // above it
  // Row 125 lies inside rows 30 to 129.
  EXPECT_NE(shot.pixel(100, 125), ShowImageView::kBackdrop); // its bottom rows
}

TEST_F(PluginResultView, TwoRefreshesPaintOnce) {
  load();
  // Paints queued by load are flushed here, so the counter sees only the refreshes.
  QApplication::processEvents();
  EventCounter paints(m_view, QEvent::Paint);
  m_view->refresh();
  // refresh only schedules a paint. The flag stays set until that paint happens.
  EXPECT_TRUE(m_view->isRefreshing());
  m_view->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, test::kHangMs));
  // The extra wait gives a second paint time to show up if one were scheduled.
  test::runEventLoopFor(100);
  EXPECT_EQ(paints.count, 1);
  EXPECT_FALSE(m_view->isRefreshing());
}

TEST_F(PluginResultView, AnImageRectangleChangeRedrawsAfterAFifthOfASecond) {
  load();
  QApplication::processEvents();
  EventCounter paints(m_view, QEvent::Paint);
  QElapsedTimer clock;
  clock.start();
  m_view->changeImageRect({0, 0, 200, 140});
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, test::kHangMs));
  // The bound is 190 and not 200 to allow for timer slack.
  EXPECT_GE(clock.elapsed(), 190);
}

// ---- blur types and metrics -----------------------------------------------------------------------

TEST_F(PluginResultView, PressingTheCurrentBlurTypeDoesNothing) {
  m_scribble.blurType = 1;
  // The tags are 400 plus the type, so 401 is type 1, the one already in force.
  m_view->controls()->blurTypeButton(401)->click();
  test::runEventLoopFor(300);
  EXPECT_EQ(m_scribble.stops, 0);
  EXPECT_TRUE(m_scribble.appliedTypes.empty());
  // Nothing was selected beforehand, and a press of the current type selects nothing either.
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 0);
}

TEST_F(PluginResultView, PressingAnotherBlurTypeStopsThenAppliesItAFifthOfASecondLater) {
  m_scribble.blurType = 1;
  QElapsedTimer clock;
  clock.start();
  // A real mouse click runs the button's full press path.
  QTest::mouseClick(m_view->controls()->blurTypeButton(402), Qt::LeftButton);
  // The stop happens at once; the new type is applied only after the delay.
  EXPECT_EQ(m_scribble.stops, 1);
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 402);
  EXPECT_TRUE(m_scribble.appliedTypes.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_scribble.appliedTypes.empty(); }, test::kHangMs));
  EXPECT_GE(clock.elapsed(), 190);
  test::runEventLoopFor(100);
  // Exactly one apply, with type 2 taken from tag 402.
  EXPECT_EQ(m_scribble.appliedTypes, std::vector<int>{2});
  EXPECT_EQ(m_scribble.stops, 1);
}

// A preset the working document cannot store: the buttons go back to the type in force, and the
// same button applies it once it can be stored.
TEST_F(PluginResultView, ARefusedBlurTypeShowsTheTypeInForceAndThePressAppliesItLater) {
  m_scribble.blurType = 1;
  // The refusal is recorded in appliedTypes, but blurType stays 1.
  m_scribble.refuse = true;
  m_view->controls()->blurTypeButton(402)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_scribble.appliedTypes.empty(); }, test::kHangMs));
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 401);

  m_scribble.refuse = false;
  // The type in force is still 1, so pressing 402 again counts as a change.
  m_view->controls()->blurTypeButton(402)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_scribble.appliedTypes.size() == 2; }, test::kHangMs));
  EXPECT_EQ(m_scribble.blurType, 2);
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 402);
}

TEST_F(PluginResultView, ControlsFillTheirPlaceAndFollowItsSize) {
  // A second build returns the existing controls and does not make new ones.
  EXPECT_EQ(m_view->buildControls(m_bar), m_view->controls());
  EXPECT_EQ(m_view->controls()->geometry(), m_bar->rect());
  m_bar->resize(500, 70);
  EXPECT_EQ(m_view->controls()->geometry(), QRect(0, 0, 500, 70));
  const QRect area = m_view->controls()->filterArea()->geometry();
  EXPECT_GT(area.left(), m_view->controls()->blurMetricsSlider()->geometry().right());
  // The filter area reaches the bar's last column, which is 499 at width 500.
  EXPECT_EQ(area.right(), 499);
}

TEST_F(PluginResultView, BlurTypeUiAndHidingTouchNothingElse) {
  m_view->changeBlurTypeUI(3);
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 403);
  // An out-of-range type clears the selection.
  m_view->changeBlurTypeUI(9);
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 0);
  m_view->hideBlurType(true);
  EXPECT_FALSE(m_view->controls()->blurTypeView()->isVisible());
  m_view->hideBlurType(false);
  EXPECT_TRUE(m_view->controls()->blurTypeView()->isVisible());
  // setBlurType acts as a press, of in-range types only.
  m_view->setBlurType(7);
  m_view->setBlurType(4);
  EXPECT_EQ(m_scribble.stops, 1);
  EXPECT_EQ(m_view->controls()->selectedBlurTypeTag(), 404);
}

TEST_F(PluginResultView, MetricsSliderKeepsWholeNumbersAndPostsOncePerMove) {
  int posts = 0;
  WindowNotificationCenter::shared().addObserver(this, "blurBackgroundSmallAndBig", [&](const QVariant&) { ++posts; });
  MyCustomedSliderCell* slider = m_view->controls()->blurMetricsSlider();
  // Set from the engine: shown, not posted.
  m_view->setBlurMetrics(2);
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(posts, 0);
  // A drag from the knob at 2 over 3 and 4 to 5, let go at 5.
  const auto at = [&](int v) {
    // Values 1 to 10 map across a track inset 4 pixels at each end. At width 100 the track is 92,
    // so 5 maps to int(4 + 92 × 4/9 + 0.5) = 45.
    const double track = slider->width() - 8;
    return QPoint(int(4 + track * (v - 1) / 9.0 + 0.5), slider->height() / 2);
  };
  QTest::mousePress(slider, Qt::LeftButton, {}, at(2));
  for (int v : {3, 4, 5}) QTest::mouseMove(slider, at(v));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, at(5));
  EXPECT_EQ(slider->value(), 5);
  EXPECT_EQ(m_view->blurMetrics(), 5);
  // A whole drag posts once, on release.
  EXPECT_EQ(posts, 1);
  // A click elsewhere on the bar moves the knob there: one more action.
  QTest::mouseClick(slider, Qt::LeftButton, {}, at(9));
  EXPECT_EQ(m_view->blurMetrics(), 9);
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 10);
  WindowNotificationCenter::shared().removeObservers(this);
}

TEST_F(PluginResultView, MetricsBarFillsUpToTheValue) {
  MyCustomedSliderCell* slider = m_view->controls()->blurMetricsSlider();
  m_view->setBlurMetrics(5);
  const QImage shot = slider->grab().toImage();
  const int mid = shot.height() / 2;
  // Left of the knob the fill colour shows; near the right end the unfilled track colour shows.
  EXPECT_EQ(shot.pixel(8, mid), qRgb(73, 148, 253));
  EXPECT_EQ(shot.pixel(shot.width() - 8, mid), qRgb(128, 128, 128));
}

// ---- events -------------------------------------------------------------------------------------------

TEST_F(PluginResultView, ClicksStopHereAndWheelTurnsGoToTheScribbleView) {
  EventCounter parentPresses(&m_window, QEvent::MouseButtonPress);
  QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseClick(m_view, Qt::RightButton, {}, QPoint(50, 50));
  // The view takes both presses, so the parent's filter never sees them.
  EXPECT_EQ(parentPresses.count, 0);

  EventCounter parentWheels(&m_window, QEvent::Wheel);
  // This is one vertical notch of 120, sent straight to the view.
  QWheelEvent wheel(QPointF(50, 50), m_view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(m_view, &wheel);
  // The wheel goes to the scribble link's scrollWheel and does not reach the parent.
  EXPECT_EQ(m_scribble.wheels, 1);
  EXPECT_EQ(parentWheels.count, 0);
}

// ---- the blur side's seam -----------------------------------------------------------------------

class RecordingBlurSide : public ResultBlurSide {
 public:
  explicit RecordingBlurSide(ShowImageView* view) : m_view(view) {}
  // Each job's preview flag is recorded, in order.
  void dealBlurBackgroundImage(bool preview, BlurJob&) override { jobs.push_back(preview); }
  // Each foreground change is answered by displaying an all-green foreground of the cut-out's
  // size, from inside the notification.
  void foregroundChanged(const QImage& cutOut) override {
    ++changes;
    QImage green(cutOut.size(), QImage::Format_RGBA8888_Premultiplied);
    green.fill(QColor(0, 255, 0));
    m_view->setDisplayedForeground(green);
  }
  void buildFilterControls(QWidget* area) override { areas.push_back(area); }

  ShowImageView* m_view;
  std::vector<bool> jobs;
  int changes = 0;
  std::vector<QWidget*> areas;
};

TEST_F(PluginResultView, ANewCutOutGoesToTheBlurSideWhoseForegroundIsComposed) {
  // The view takes ownership. The raw pointer is kept for checks and stays valid while the view
  // lives.
  auto owned = std::make_unique<RecordingBlurSide>(m_view);
  RecordingBlurSide* side = owned.get();
  m_view->setBlurSide(std::move(owned));
  // Installing the side makes it build its filter controls into the view's filter area, once.
  ASSERT_EQ(side->areas.size(), 1u);
  EXPECT_EQ(side->areas[0], m_view->controls()->filterArea());
  load();
  // Not before the caller has gone on.
  EXPECT_EQ(side->changes, 0);
  EXPECT_EQ(m_view->composite().pixel(kSubjectPixel), qRgba(255, 0, 0, 255));
  ASSERT_TRUE(QTest::qWaitFor([&] { return side->changes == 1; }, test::kHangMs));
  // The green foreground covers every pixel, the photo pixel included.
  EXPECT_EQ(m_view->composite().pixel(kPhotoPixel), qRgba(0, 255, 0, 255));
}

}  // namespace

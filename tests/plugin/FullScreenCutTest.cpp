// Full screen in the real program's window: the panes widen with the window, the photo stays
// under the same point of its pane, and the photo, the marker and the cut must still agree. What
// the painting view shows is read from its own pixels: the photo has a magenta border, so its
// place on the screen is found without asking the plug-in. Only the pan, finer than a pixel, is
// the plug-in's own figure.
#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "CIEAGLView.h"
#include "CutFixture.h"
#include "Director.h"
#include "EventLoopWaits.h"
#include "ImageEncoder.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "PluginInWindow.h"
#include "RectangleMarkerView.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"
#include "WorkerIdle.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320, kH = 240;
constexpr int kBorder = 6;
// Photo pixels: the screen gives the photo's edges to a point, a point is about half a pixel here,
// and the marker's edges are truncated to whole pixels by the cut.
constexpr double kTolerance = 2.0;

// The fixture's subject on its background, framed in magenta, which neither of them holds.
fs::path writeFramedPhoto(const fs::path& dir) {
  const cv::Mat bgr = test::makeCutFixture(kW, kH).image;
  imageio::Image image{kW, kH, std::vector<std::uint8_t>(std::size_t(kW) * kH * 4)};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool border = x < kBorder || y < kBorder || x >= kW - kBorder || y >= kH - kBorder;
      const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
      std::uint8_t* q = &image.rgba[(std::size_t(y) * kW + x) * 4];
      q[0] = border ? 255 : p[2], q[1] = border ? 0 : p[1], q[2] = border ? 255 : p[0], q[3] = 255;
    }
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(imageio::encodeImage(image, "png", png));
  const fs::path path = dir / "framed.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return path;
}

bool magenta(QRgb p) { return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) > 200; }

// Photo pixels, y down.
struct PhotoRect {
  double x = 0, y = 0, width = 0, height = 0;
};

std::ostream& operator<<(std::ostream& out, const PhotoRect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

enum class Step { FullScreen, ExitFullScreen, Stroke };

// What the user does after marking the subject: menu commands (F11 is "Full Screen", which also
// leaves full screen) and foreground strokes across the middle of the marker as it shows.
struct Steps {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Steps& row, std::ostream* out) { *out << row.name; }

const Steps kRows[] = {
    {"StrokeInFullScreen", {Step::FullScreen, Step::Stroke}},
    {"StrokeInFullScreenThenF11", {Step::FullScreen, Step::Stroke, Step::FullScreen}},
    {"StrokeInFullScreenThenExitFullScreen", {Step::FullScreen, Step::Stroke, Step::ExitFullScreen}},
    {"ToggledTwiceWithAStrokeEachTime",
     {Step::FullScreen, Step::Stroke, Step::FullScreen, Step::FullScreen, Step::Stroke, Step::FullScreen}},
};

class FullScreenCutsWhatItShows : public PluginInWindowTest<Steps> {
 protected:
  void SetUp() override {
    PluginInWindowTest::SetUp();
    if (HasFatalFailure()) return;
    normalFrame = shell->window()->geometry();
  }

  ScribbleView* scribble() const { return main->scribbleView(); }
  RectangleMarkerView* marker() const { return main->rectangleMarkerView(); }
  const ScribbleEngine& engine() const { return scribble()->engine(); }

  // The menu command, then what a desktop's window manager does with it: the whole screen for a
  // full-screen window; the virtual display of the tests has no window manager. Leaving full
  // screen gives the window its frame back by itself.
  void command(const char* text) {
    QAction* action = test::findAction(shell->window(), text);
    ASSERT_NE(action, nullptr) << text;
    action->trigger();
    QMainWindow* window = shell->window();
    const QRect expected = shell->controller().isFullScreen() ? window->screen()->geometry() : normalFrame;
    if (shell->controller().isFullScreen()) window->setGeometry(expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == expected; }, test::kHangMs)) << text;
    const scene::Size viewSize{float(shell->view()->width()), float(shell->view()->height())};
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene::Director::shared().visibleSize() == viewSize; }, test::kHangMs)) << text;
  }

  // The painting view's pixels: the photo's rectangle in view points, once two frames agree.
  // The marker's outline and handles follow a change 0.05 s later.
  void shownPhoto(QRect& photo) {
    test::runEventLoopFor(200);
    const std::optional<QRect> found = photoOnScreen();
    ASSERT_TRUE(found) << "the photo is not on the screen";
    photo = *found;
  }
  std::optional<QRect> photoOnScreen() {
    std::optional<QRect> last;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QImage frame = shell->view()->grabFramebuffer();
      QRect found;
      for (int y = 0; y < frame.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
          if (magenta(line[x])) found |= QRect(x, y, 1, 1);
      }
      const QRect inPoints(found.topLeft() / frame.devicePixelRatio(), found.size() / frame.devicePixelRatio());
      if (!found.isEmpty() && last == inPoints) return inPoints;
      last = found.isEmpty() ? std::nullopt : std::optional<QRect>(inPoints);
      QTest::qWait(50);
    }
    return std::nullopt;
  }

  // The marker as the user sees it over the painting view, in the photo pixels under it.
  PhotoRect markerInPhoto(const QRect& photo) const {
    const FocusRect r = marker()->getRectangleRect();
    const QPointF topLeft = marker()->mapTo(shell->view(), QPointF(r.x, marker()->height() - r.y - r.height));
    const double sx = double(kW) / photo.width(), sy = double(kH) / photo.height();
    return {(topLeft.x() - photo.x()) * sx, (topLeft.y() - photo.y()) * sy, r.width * sx, r.height * sy};
  }

  // The photo's centre from the scribble view's centre, in points, as the plug-in lays it out: the
  // screen shows it only to the pixel, and the pan it gets from a new layout is whole canvas units,
  // about two points each here.
  FocusPoint photoFromViewCentre() const {
    const FocusRect r = engine().getImageRectInView();
    return {r.x + r.width / 2 - scribble()->width() / 2.0, r.y + r.height / 2 - scribble()->height() / 2.0};
  }

  // Full screen and back keep the photo under the same point of the scribble view, to the
  // nearest canvas unit; half a point more for the halving of the view in whole points.
  void expectPhotoWhereItWas(const FocusPoint& placed, const char* step) const {
    const FocusPoint now = photoFromViewCentre();
    const double tolerance = engine().geometry().scale / 2 + 0.5;
    EXPECT_NEAR(now.x, placed.x, tolerance) << "across, after " << step;
    EXPECT_NEAR(now.y, placed.y, tolerance) << "up and down, after " << step;
  }

  // The window position over photo pixel (px, py), through the photo's place on the screen.
  QPoint inWindow(const QRect& photo, double px, double py) const {
    const QPointF inView(photo.x() + (px + 0.5) * photo.width() / kW, photo.y() + (py + 0.5) * photo.height() / kH);
    return shell->view()->mapTo(shell->window(), inView.toPoint());
  }

  // A foreground stroke from the left to the right of a rectangle's middle third, through the window.
  void strokeAcrossMiddle(const QRect& photo, const PhotoRect& inside) {
    QWindow* window = shell->window()->windowHandle();
    const double y = inside.y + inside.height / 2;
    const double from = inside.x + inside.width / 3, to = inside.x + 2 * inside.width / 3;
    constexpr int kSteps = 16;
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(photo, from, y));
    for (int i = 1; i <= kSteps; ++i) {
      QTest::qWait(5);
      QTest::mouseMove(window, inWindow(photo, from + (to - from) * i / kSteps, y));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(photo, to, y));
  }

  test::TempDir dir;
  QRect normalFrame;
};

TEST_P(FullScreenCutsWhatItShows, TheMarkedRegionStaysUnderTheMarkerAndIsWhatIsCut) {
  const fs::path photoPath = writeFramedPhoto(dir.path());
  WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(photoPath.string())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine().photo().width == kW; }, test::kHangMs));
  ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
  // The region the user marked: the marker over the photo as the window shows it before any step.
  QRect photo;
  ASSERT_NO_FATAL_FAILURE(shownPhoto(photo));
  const PhotoRect marked = markerInPhoto(photo);
  ASSERT_NEAR(marked.x, kW / 6.0, kTolerance) << marked;
  ASSERT_NEAR(marked.width, 2 * kW / 3.0, kTolerance) << marked;

  const FocusPoint placed = photoFromViewCentre();

  for (const Step step : GetParam().steps) {
    switch (step) {
      case Step::FullScreen:
        ASSERT_NO_FATAL_FAILURE(command("Full Screen"));
        expectPhotoWhereItWas(placed, "Full Screen");
        break;
      case Step::ExitFullScreen:
        ASSERT_NO_FATAL_FAILURE(command("Exit Full Screen"));
        expectPhotoWhereItWas(placed, "Exit Full Screen");
        break;
      case Step::Stroke: {
        ASSERT_NO_FATAL_FAILURE(shownPhoto(photo));
        const std::uint64_t before = engine().shownCutOutNumber();
        strokeAcrossMiddle(photo, markerInPhoto(photo));
        ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
        ASSERT_GT(engine().shownCutOutNumber(), before) << "the stroke cut nothing";
        break;
      }
    }
  }

  ASSERT_NO_FATAL_FAILURE(shownPhoto(photo));
  const PhotoRect shown = markerInPhoto(photo);
  EXPECT_NEAR(shown.x, marked.x, kTolerance) << "marker over " << shown << ", marked " << marked;
  EXPECT_NEAR(shown.y, marked.y, kTolerance) << "marker over " << shown << ", marked " << marked;
  EXPECT_NEAR(shown.width, marked.width, kTolerance) << "marker over " << shown << ", marked " << marked;
  EXPECT_NEAR(shown.height, marked.height, kTolerance) << "marker over " << shown << ", marked " << marked;

  const FocusRect c = engine().grabcutRectInImage();
  const PhotoRect cut{c.x, c.y, c.width, c.height};
  EXPECT_NEAR(cut.x, marked.x, kTolerance) << "cut " << cut << ", marked " << marked;
  EXPECT_NEAR(cut.y, marked.y, kTolerance) << "cut " << cut << ", marked " << marked;
  EXPECT_NEAR(cut.width, marked.width, kTolerance) << "cut " << cut << ", marked " << marked;
  EXPECT_NEAR(cut.height, marked.height, kTolerance) << "cut " << cut << ", marked " << marked;

  // The cut-out's opaque part lies inside the marked region and holds the subject under the strokes.
  const SharedFocusImage cutOut = main->showImageView()->cutOut();
  ASSERT_TRUE(cutOut);
  ASSERT_EQ(cutOut->width, kW);
  ASSERT_EQ(cutOut->height, kH);
  QRect opaque;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (cutOut->pixels[(std::size_t(y) * kW + x) * 4 + 3] > 0) opaque |= QRect(x, y, 1, 1);
  ASSERT_FALSE(opaque.isEmpty()) << "the cut-out is empty";
  EXPECT_GE(opaque.left(), marked.x - kTolerance) << "the cut-out reaches left of the marked region";
  EXPECT_GE(opaque.top(), marked.y - kTolerance) << "the cut-out reaches above the marked region";
  EXPECT_LE(opaque.right() + 1, marked.x + marked.width + kTolerance) << "the cut-out reaches right of the marked region";
  EXPECT_LE(opaque.bottom() + 1, marked.y + marked.height + kTolerance) << "the cut-out reaches below the marked region";
  EXPECT_GT(cutOut->pixels[(std::size_t(kH / 2) * kW + kW / 2) * 4 + 3], 128) << "the subject is not cut out";
}

INSTANTIATE_TEST_SUITE_P(Toggled, FullScreenCutsWhatItShows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Steps>& info) { return std::string(info.param.name); });

}  // namespace

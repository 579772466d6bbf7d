#include "ScribbleViewFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include "CutFixture.h"
#include "Database.h"
#include "DocHandleRegistry.h"
#include "DocumentRecords.h"
#include "PaintCanvas.h"
#include "ResourceLocator.h"
#include "TimeLimits.h"

namespace focustest {

void ScribbleViewTest::SetUpTestSuite() {
  // Init is expected to return 1; on anything else the whole suite stops here, before any document
  // is made.
  ASSERT_EQ(Doc_BrushEngine_Init((std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.dat").c_str()), 1);
  bundle::setResourceRoot(TAMLIVO_RESOURCES_BUILD_DIR);
}

void ScribbleViewTest::TearDownTestSuite() { Doc_BrushEngine_Exit(); }

void ScribbleViewTest::SetUp() {
  ASSERT_TRUE(eglWindow.ok()) << eglWindow.error();
  // The origin is minus half the side, so the canvas is centred on zero (-1024 to 1024 each way);
  // the callback returns 0 whatever it is passed.
  doc = Doc_CreateWithSize((dir / "doc.skdb").c_str(), [](int, int) { return 0; }, -kCanvasSide / 2, -kCanvasSide / 2,
                           kCanvasSide, kCanvasSide, kCanvasSide, kCanvasSide);
  ASSERT_NE(doc, nullptr);
  content = std::make_unique<QWidget>();
  content->resize(kContentWidth, kContentHeight);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, QColor(10, 20, 30));
  content->setPalette(palette);
  content->setAutoFillBackground(true);
  // The view is a child of content, so resetting content in TearDown deletes it.
  view = new ScribbleView(content.get());
  // Off centre, as the main view lays it out.
  view->setGeometry(72, kContentHeight - 92 - 680, 564, 680);
  view->setSKContext(doc);
  view->setPluginID(3);
  view->setShowImageView(&result);
  view->setRectangleMarkerView(&marker);
  view->setRadiusSliderSource([this] { return slider; });
  view->engine().setJobHooks(log.hooks());
  content->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(content.get(), test::kHangMs));
}

void ScribbleViewTest::TearDown() {
  // The view releases its data before content deletes it, and the document it was handed is
  // destroyed only after that.
  log.release();
  if (view) view->releaseData();
  content.reset();
  view = nullptr;
  if (doc) Doc_Destroy(doc);
}

void ScribbleViewTest::importCutPhoto(int width, int height) {
  const auto path = dir / "photo.png";
  writePhoto(path, test::makeCutFixture(width, height).image, "png");
  ASSERT_EQ(view->importImage(QByteArray::fromStdString(path.string())), 0);
  ASSERT_TRUE(settle());
}

// Polls every 5 ms and restarts the idle count whenever the worker is busy. If the worker last ran
// at 1200 ms, this returns true near 1700 ms; if it never rests for 500 ms in a row, it returns
// false at the timeout.
bool ScribbleViewTest::settle(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 idleSince = -1;
  while (clock.elapsed() < timeoutMs) {
    QTest::qWait(5);
    if (!view->isEndThreadStatus()) {
      idleSince = -1;
    } else if (idleSince < 0) {
      idleSince = clock.elapsed();
    } else if (clock.elapsed() - idleSince >= 500) {
      return true;
    }
  }
  return false;
}

QPoint ScribbleViewTest::at(double px, double py) const {
  int x = 0, y = 0, w = 0, h = 0;
  // The image layer's bounds give the photo's offset in the canvas; adding 0.5 aims at the pixel's
  // centre.
  Doc_GetBoundRect(doc, view->engine().photo().imageLayerID, &x, &y, &w, &h);
  // The centre of the canvas unit, in the content's points (y up), then Qt's.
  const FocusPoint window = view->engine().convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5});
  // Flooring, then flipping y against the content height: a window y of 100.4 becomes Qt row 699.
  const QPoint inContent(int(std::floor(window.x)), int(std::floor(kContentHeight - window.y)));
  return view->mapFrom(content.get(), inContent);
}

void ScribbleViewTest::stroke(const std::vector<QPoint>& photoPoints) {
  // Needs at least one point; with one point, the press and release land on the same spot.
  QTest::mousePress(view, Qt::LeftButton, {}, at(photoPoints.front().x(), photoPoints.front().y()));
  for (std::size_t i = 1; i < photoPoints.size(); ++i) QTest::mouseMove(view, at(photoPoints[i].x(), photoPoints[i].y()));
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(photoPoints.back().x(), photoPoints.back().y()));
}

std::array<int, 4> ScribbleViewTest::pixel(int layerID, int px, int py) const {
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, view->engine().photo().imageLayerID, &x, &y, &w, &h);
  // The buffer takes the image layer's bounds whichever layer is read.
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 0);
  Doc_Layer_CopyToContinuousMemory(doc, layerID, x, y, w, h, rgba.data());
  // With h = 96, py = 0 reads buffer row 95.
  const std::uint8_t* p = &rgba[(std::size_t(h - 1 - py) * w + px) * 4];  // bottom row first
  return {p[0], p[1], p[2], p[3]};
}

int ScribbleViewTest::newestEvent() { return focustest::newestEvent(doc); }

std::vector<int> ScribbleViewTest::eventClassesSince(int first) { return focustest::eventClassesSince(doc, first); }

}  // namespace focustest

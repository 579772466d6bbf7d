// Importing a picture as an image layer: placed on the view's centre, upright, drawn, and a
// picture that cannot be decoded adds nothing.

#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <array>

#include "CIEAGLView.h"
#include "DocumentShell.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

// Top row red, bottom row blue, green between.
QString writeStrip(const test::TempDir& dir, const char* name, int width) {
  // The height is fixed at 50, so row 49 is the bottom row and row 0 the top.
  QImage image(width, 50, QImage::Format_RGBA8888);
  image.fill(Qt::green);
  for (int x = 0; x < width; ++x) {
    image.setPixelColor(x, 0, Qt::red);
    image.setPixelColor(x, 49, Qt::blue);
  }
  const QString path = QString::fromStdString((dir.path() / name).string());
  image.save(path, "PNG");
  return path;
}

class ImportImage : public ::testing::Test {
 protected:
  // Each test gets its own launched shell, and it fails here if the shell did not start or has no
  // canvas.
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
  }
  // Reads the bound rectangle of the active layer, which right after an import is the new image
  // layer.
  std::array<int, 4> activeBounds() {
    DocumentGlScope scope;
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(view->canvas(), Doc_Layer_GetActive(view->canvas()), &x, &y, &w, &h);
    return {x, y, w, h};
  }
  test::LaunchedShell shell;
  DrawView* view = nullptr;
  test::TempDir dir;
};

TEST_F(ImportImage, LandsUprightOnTheViewsCentre) {
  test::BusRecorder added("notificationTableViewAddLayer");
  ASSERT_TRUE(shell.controller().appDelegate()->importImage(writeStrip(dir, "strip.png", 100).toUtf8()));
  EXPECT_EQ(added.count, 1);
  // Centring the picture on the origin puts a 100 by 50 picture at x = -100/2 = -50 and y = -50/2
  // = -25.
  EXPECT_EQ(activeBounds(), (std::array{-50, -25, 100, 50}));

  std::vector<std::uint8_t> rgba(100 * 50 * 4);
  {
    DocumentGlScope scope;
    Doc_Layer_CopyToContinuousMemory(view->canvas(), Doc_Layer_GetActive(view->canvas()), 0, 0, 100, 50, rgba.data());
  }
  // Bottom row first.
  EXPECT_EQ((std::array{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  // The last four bytes belong to the last pixel of the top row. Red there and blue at the start
  // show the picture was stored upright, not flipped.
  const std::size_t last = rgba.size() - 4;
  EXPECT_EQ((std::array{rgba[last], rgba[last + 1], rgba[last + 2], rgba[last + 3]}),
            (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

  // The canvas origin sits at the view's centre; the window's y runs down like the canvas's. The
  // edge rows may be blended with their neighbours by half a pixel: the colour that leads counts.
  const int cx = shell.view()->width() / 2, cy = shell.view()->height() / 2;
  QImage frame;
  // Polls redrawn frames until the top row, at cy - 25, leads with red and the bottom row, at cy +
  // 24, leads with blue; these are the first and last of the 50 rows. A lead of 100 allows for
  // edge blending.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        frame = shell.view()->grabFramebuffer();
        const QColor top = frame.pixelColor(cx, cy - 25), bottom = frame.pixelColor(cx, cy + 24);
        return top.red() - top.blue() > 100 && top.red() - top.green() > 100 && bottom.blue() - bottom.red() > 100;
      },
      test::kHangMs))
      << "top " << frame.pixelColor(cx, cy - 25).name().toStdString() << " bottom "
      << frame.pixelColor(cx, cy + 24).name().toStdString();
}

TEST_F(ImportImage, AnOddWidthPutsTheLeftEdgeHalfItsTruncatedWidthLeft) {
  ASSERT_TRUE(shell.controller().appDelegate()->importImage(writeStrip(dir, "odd.png", 101).toUtf8()));
  // The width of 101 halves to 50 after truncation, so the left edge is at -50 and the extra
  // column lands on the right.
  EXPECT_EQ(activeBounds(), (std::array{-50, -25, 101, 50}));
}

TEST_F(ImportImage, ATruncatedPictureAddsNothingAndTellsTheUser) {
  QByteArray bytes = test::fileBytes(writeStrip(dir, "whole.png", 100));
  const QString cut = QString::fromStdString((dir.path() / "cut.png").string());
  {
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Half the bytes of a valid PNG give a file that cannot be decoded.
    file.write(bytes.left(bytes.size() / 2));
  }
  // The layer count is taken before the import so the check after it can show that nothing was
  // added.
  int layers = 0;
  {
    DocumentGlScope scope;
    layers = Doc_Layer_GetCount(view->canvas());
  }
  test::BusRecorder added("notificationTableViewAddLayer");
  EXPECT_FALSE(shell.controller().openFile(cut));
  EXPECT_EQ(added.count, 0);
  {
    DocumentGlScope scope;
    EXPECT_EQ(Doc_Layer_GetCount(view->canvas()), layers);
  }
  QMessageBox* alert = shell.controller().documentAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "The image could not be imported.");
  EXPECT_EQ(alert->informativeText(), cut);
  // The alert is closed so that it does not stay open after the test.
  alert->close();
}

}  // namespace

// The status spinner's face, a child window of the top-level window: it lies over the spinner's
// place wherever the spinner or an ancestor moves, shows what lies beneath that place around its
// spokes, and hides with the spinner.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "SpinnerFace.h"
#include "StatusSpinner.h"
#include "TimeLimits.h"

namespace {

// A colour of its own at each pixel, so that a picture of any part tells which part it is; across,
// stretched to the width, as a background picture is.
QRgb patternAt(QPoint p, int width) {
  return qRgb(p.x() * 255 / width, p.y() * 7 % 256, (p.x() + p.y()) * 3 % 256);
}

class Pattern : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage picture(size(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) picture.setPixel(x, y, patternAt({x, y}, width()));
    QPainter(this).drawImage(0, 0, picture);
  }
};

class StatusSpinnerFace : public testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 200);
    pattern = new Pattern(&window);
    pattern->setGeometry(11, 13, 200, 100);
    spinner = new StatusSpinner(pattern);
    spinner->setGeometry(37, 23, 20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kHangMs));
    face = window.windowHandle()->findChild<SpinnerFace*>();
    ASSERT_NE(face, nullptr);
  }

  // Where the spinner lies in the window.
  QRect place() const { return QRect(spinner->mapTo(&window, QPoint()), spinner->size()); }
  bool faceOverThePlace() const { return face->isVisible() && face->geometry() == place(); }

  // Whether the face's corners, where no spoke reaches, show the pattern beneath the spinner.
  testing::AssertionResult showsWhatLiesBeneath() const {
    QImage picture(face->size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    face->paint(painter);
    painter.end();
    const QPoint origin = spinner->pos();
    const int right = picture.width() - 1, bottom = picture.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
      const QRgb shown = picture.pixel(corner), beneath = patternAt(origin + corner, pattern->width());
      if (shown != beneath) {
        return testing::AssertionFailure() << "at " << corner.x() << "," << corner.y() << " the face shows "
                                           << qPrintable(QColor(shown).name()) << " over "
                                           << qPrintable(QColor(beneath).name());
      }
    }
    return testing::AssertionSuccess();
  }

  QWidget window;
  Pattern* pattern = nullptr;
  StatusSpinner* spinner = nullptr;
  SpinnerFace* face = nullptr;
};

TEST_F(StatusSpinnerFace, LiesOverItsPlaceShowingWhatLiesBeneath) {
  EXPECT_TRUE(faceOverThePlace()) << "face at " << face->geometry().x() << "," << face->geometry().y();
  EXPECT_TRUE(showsWhatLiesBeneath());
}

TEST_F(StatusSpinnerFace, FollowsTheSpinnerAndItsAncestors) {
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"the spinner moved", [&] { spinner->move(120, 60); }},
      {"the spinner resized", [&] { spinner->resize(30, 24); }},
      {"its parent moved", [&] { pattern->move(40, 70); }},
      {"its parent resized", [&] { pattern->resize(250, 120); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_TRUE(QTest::qWaitFor([&] { return faceOverThePlace() && showsWhatLiesBeneath(); }, test::kHangMs))
        << "face at " << face->geometry().x() << "," << face->geometry().y() << " size " << face->width() << "x"
        << face->height();
    EXPECT_TRUE(showsWhatLiesBeneath());
  }
}

TEST_F(StatusSpinnerFace, HidesWithTheSpinnerAndItsAncestors) {
  spinner->hide();
  EXPECT_FALSE(face->isVisible()) << "the spinner hid";
  spinner->show();
  EXPECT_TRUE(faceOverThePlace());
  pattern->hide();
  EXPECT_FALSE(face->isVisible()) << "its parent hid";
  pattern->show();
  EXPECT_TRUE(faceOverThePlace());
  // A place asked for just before the hide is not taken after it.
  spinner->move(90, 50);
  spinner->hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(face->isVisible()) << "moved, then hidden";
}

}  // namespace

// A working document that cannot grow, in the real program's window: a file size limit stands in
// for a full disk, and the test leaves SIGXFSZ as the program set it, so that a write past the
// limit must not end the program. A mode switch that cannot be stored is refused with the
// "Attention" alert and the buttons stay with the mode; the program then quits with work it could
// not store, without hanging.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSlider>
#include <QToolButton>
#include <QTest>

#include <filesystem>

#include "BgrPicture.h"
#include "CutFixture.h"
#include "FileSizeLimit.h"
#include "PluginInWindow.h"
#include "ResultControlBar.h"
#include "ShowImageView.h"
#include "TempDir.h"
#include "WorkerIdle.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320, kH = 240;

class FullDiskKeepsTheWork : public PluginInWindowTest<int> {
 protected:
  ScribbleView* scribble() const { return main->scribbleView(); }
  CANVAS_HANDLE doc() const { return static_cast<CANVAS_HANDLE>(main->skContext()); }
  QPoint at(double px, double py) const { return scribblePointOverPhoto(*main, px, py); }

  void openPhoto() {
    const test::CutFixture fixture = test::makeCutFixture(kW, kH);
    const fs::path path = dir / "photo.png";
    ASSERT_TRUE(test::writeBgrPicture(path, fixture.image));
    WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(path.string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scribble()->engine().photo().width == kW; }, test::kHangMs));
    const cv::Rect along = fixture.foregroundScribble;
    const int y = along.y + along.height / 2;
    QTest::mousePress(scribble(), Qt::LeftButton, {}, at(along.x, y));
    QTest::mouseMove(scribble(), at(along.x + along.width / 2, y));
    QTest::mouseRelease(scribble(), Qt::LeftButton, {}, at(along.x + along.width - 1, y));
    ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
  }

  // The alert that is up says the system's reason; answered with OK.
  void answerAlert() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() != nullptr; }, test::kHangMs));
    QMessageBox* alert = main->alert();
    EXPECT_EQ(alert->text(), "Attention");
    EXPECT_NE(alert->informativeText().indexOf("File too large"), -1) << alert->informativeText().toStdString();
    alert->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() == nullptr; }, test::kHangMs));
  }

  test::TempDir dir;
};

TEST_F(FullDiskKeepsTheWork, TheWindowRefusesAModeSwitchAndQuitsWithWorkNotStored) {
  openPhoto();
  if (HasFatalFailure()) return;
  ASSERT_EQ(scribble()->getBlurMode(), 1);
  ASSERT_TRUE(main->moveRectangleButton()->isVisible());
  {
    DocumentGlScope scope;
    ASSERT_EQ(Doc_Flush(doc()), 0);
  }
  test::FileSizeLimit limit(0, test::FileSizeLimit::Signal::AsTheProcessHasIt);
  main->button(102)->click();
  answerAlert();
  EXPECT_EQ(scribble()->getBlurMode(), 1);
  EXPECT_TRUE(main->moveRectangleButton()->isVisible()) << "the buttons show the blur-level mode";

  // Another brush logs outside any change: the writer keeps it and cannot store it.
  main->button(202)->click();
  {
    DocumentGlScope scope;
    EXPECT_EQ(Doc_Flush(doc()), -1);
  }
  // The quit's last try fails too: the window goes all the same.
  shell.reset();
  main = nullptr;
}

// A preset that cannot be stored: the alert, and the buttons stay with the type in force, which
// the picture keeps; once there is room the same button applies the preset.
TEST_F(FullDiskKeepsTheWork, ARefusedPresetLeavesTheButtonsAndAppliesOnceThereIsRoom) {
  openPhoto();
  if (HasFatalFailure()) return;
  ResultControlBar* controls = main->showImageView()->controls();
  ASSERT_EQ(scribble()->getBlurType(), 1);
  ASSERT_TRUE(controls->blurTypeButton(402)->isVisible());
  {
    DocumentGlScope scope;
    ASSERT_EQ(Doc_Flush(doc()), 0);
  }
  {
    test::FileSizeLimit limit(0, test::FileSizeLimit::Signal::AsTheProcessHasIt);
    controls->blurTypeButton(402)->click();
    answerAlert();
  }
  EXPECT_EQ(scribble()->getBlurType(), 1);
  EXPECT_EQ(controls->selectedBlurTypeTag(), 401);

  controls->blurTypeButton(402)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return scribble()->getBlurType() == 2; }, test::kHangMs));
  EXPECT_EQ(controls->selectedBlurTypeTag(), 402);
  EXPECT_EQ(main->alert(), nullptr);
  ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
}

}  // namespace

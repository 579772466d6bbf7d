// The main view's commands over a recording scribble view, without the shell around it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "EventLoopWaits.h"
#include "ImageMattingView.h"
#include "LoadBundleImage.h"
#include "PhotoResizeFolder.h"
#include "RecordingScribbleView.h"
#include "SpinnerFace.h"
#include "StatusSpinner.h"
#include "WindowNotificationCenter.h"

namespace {

using test::RecordingScribbleView;

// The limit for what the event loop delivers: only a hang takes longer, however late a loaded
// machine draws frames.
constexpr int kDueMs = test::kHangMs;

// Each test builds a bare ImageMattingView sized 1000×700 whose scribble view records the calls
// made on it, and counts every "changeTrimap" post in trimaps.
class PluginCommands : public testing::Test {
 protected:
  void SetUp() override {
    // The recording views have to be installed before the view is made, or
    // lastRecordingScribbleView would not return the one this view made.
    test::useRecordingScribbleViews();
    view = std::make_unique<ImageMattingView>();
    view->resize(1000, 700);
    scribble = test::lastRecordingScribbleView();
    ASSERT_NE(scribble, nullptr);
    WindowNotificationCenter::shared().addObserver(this, "changeTrimap", [this](const QVariant&) { ++trimaps; });
    // The view empties its status line once, shortly after it is made: texts posted before that
    // would be cleared with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->versionLabel()->text().isEmpty(); }, kDueMs));
  }
  void TearDown() override {
    // The observer's lambda captures this fixture, so it is removed before the view goes, and no
    // later post reaches it.
    WindowNotificationCenter::shared().removeObservers(this);
    view.reset();
  }

  // An import as the notification makes it; true once the scribble view was asked. The view
  // imports after a tenth of a second: where none is due, a second of the event loop tells.
  bool openAndWait(const QStringList& paths, bool due = true) {
    // The result compares counts, not names, so a path imported before still counts when it is
    // imported again.
    const int before = static_cast<int>(scribble->importedPaths.size());
    WindowNotificationCenter::shared().post("openImage", paths);
    if (!due) {
      test::runEventLoopFor(1000);
      // True here means an import happened that was not due, which the caller's check reports.
      return scribble->importedPaths.size() > before;
    }
    return QTest::qWaitFor([&] { return scribble->importedPaths.size() > before; }, kDueMs);
  }
  void loadPhoto() {
    // An importResult of 0 lets the import succeed; the calls it made are cleared so a test sees
    // only what comes after.
    scribble->importResult = 0;
    ASSERT_TRUE(openAndWait({test::writePng(dir.filePath("photo.png"), 8, 8)}));
    scribble->calls.clear();
  }

  QTemporaryDir dir;
  std::unique_ptr<ImageMattingView> view;
  RecordingScribbleView* scribble = nullptr;
  int trimaps = 0;
};

// Only the name's last letters count, in any case: "x.PNG" and "photojpg" import, while "x.gif",
// "scan", a missing file, a folder named "folder.png" and an empty list do not.
TEST_F(PluginCommands, OpenImageTakesExistingPhotosByTheirNamesEnd) {
  test::writePng(dir.filePath("x.PNG"), 4, 4);
  test::writePng(dir.filePath("photojpg"), 4, 4);
  test::writePng(dir.filePath("x.gif"), 4, 4);
  test::writePng(dir.filePath("scan"), 4, 4);
  QDir(dir.path()).mkdir("folder.png");
  struct Case {
    QStringList paths;
    bool imports;
  } cases[] = {
      {{dir.filePath("x.PNG")}, true},          {{dir.filePath("photojpg")}, true},
      {{dir.filePath("x.gif")}, false},         {{dir.filePath("scan")}, false},
      {{dir.filePath("missing.png")}, false},   {{dir.filePath("folder.png")}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    // The expected result also sets how long to wait: until the import for true, one full second
    // for false.
    EXPECT_EQ(openAndWait(c.paths, c.imports), c.imports) << c.paths.join(',').toStdString();
  }
  const QString a = test::writePng(dir.filePath("a.png"), 4, 4);
  const QString b = test::writePng(dir.filePath("b.png"), 4, 4);
  // Of two paths only the first is imported; b is never asked for.
  ASSERT_TRUE(openAndWait({a, b}));
  EXPECT_EQ(scribble->importedPaths.last(), a);
  EXPECT_EQ(scribble->importedPaths.count(b), 0);
}

TEST_F(PluginCommands, FailedImportAlertsAndQueuesNoCut) {
  // With -1 the scribble view reports a failed import, so the view shows an alert and neither
  // changes the trimap nor sets a blur mode.
  scribble->importResult = -1;
  ASSERT_TRUE(openAndWait({test::writePng(dir.filePath("bad.png"), 4, 4)}));
  ASSERT_NE(view->alert(), nullptr);
  EXPECT_EQ(view->alert()->text(), "Attention");
  EXPECT_EQ(view->alert()->informativeText(),
            "The picture is likely to be damaged, please import the correct picture.");
  EXPECT_EQ(trimaps, 0);
  EXPECT_EQ(scribble->count("setBlurMode"), 0);
  view->alert()->close();
}

// A successful import selects mode 1 and the foreground brush, changes the trimap once and hides
// both help views.
TEST_F(PluginCommands, ImportSelectsTheDefaultModeAndQueuesOneCut) {
  loadPhoto();
  EXPECT_EQ(scribble->blurMode, 1);
  EXPECT_EQ(trimaps, 1);
  EXPECT_EQ(scribble->paintStatus, 1) << "the foreground brush";
  EXPECT_TRUE(view->helpLeftView()->isHidden());
  EXPECT_TRUE(view->helpRightView()->isHidden());
}

TEST_F(PluginCommands, ModesBrushesAndLevelsSelectAsTheButtonsSay) {
  loadPhoto();
  view->button(102)->click();
  EXPECT_EQ(scribble->blurMode, 2);
  EXPECT_EQ(scribble->blurLevel, 6) << "first entry into the high mode selects 306";

  // Button 307 picks the eraser brush and 302 the pen, along with its colour.
  view->button(307)->click();
  EXPECT_EQ(scribble->brush, "eraser_1.bru");
  view->button(302)->click();
  EXPECT_EQ(scribble->brush, "pen_1.bru");
  EXPECT_EQ(scribble->colour, 0xFFF6CCu);

  view->button(101)->click();
  EXPECT_EQ(scribble->blurMode, 1);
  EXPECT_EQ(scribble->paintStatus, 1);

  view->button(202)->click();
  EXPECT_EQ(scribble->colour, 0x6F3500u);
  scribble->calls.clear();
  // After the last two clicks, 202 and 101 are already selected, so clicking them again makes no
  // call on the scribble view.
  for (int tag : {202, 101}) view->button(tag)->click();
  EXPECT_TRUE(scribble->calls.isEmpty()) << scribble->calls.join(", ").toStdString();
}

// With no photo loaded, the mode, brush and level buttons and the zoom commands make no calls at
// all.
TEST_F(PluginCommands, NothingBeforeAPhoto) {
  for (int tag : {102, 202, 303}) view->button(tag)->click();
  view->onZoomIn();
  view->onZoomOut();
  EXPECT_TRUE(scribble->calls.isEmpty()) << scribble->calls.join(", ").toStdString();
}

TEST_F(PluginCommands, ZoomLabelFollowsTheScale) {
  loadPhoto();
  // Zoom steps are a tenth of the scale: from 100% one step in gives 110% and one step out gives
  // 90%.
  view->onNormalView();
  EXPECT_EQ(view->zoomLabel()->text(), "100%");
  view->onZoomIn();
  EXPECT_EQ(view->zoomLabel()->text(), "110%");
  view->onNormalView();
  view->onZoomOut();
  EXPECT_EQ(view->zoomLabel()->text(), "90%");
  // A step that would end near zero is not taken.
  scribble->scale = 0.12f;
  scribble->calls.clear();
  view->onZoomOut();
  EXPECT_EQ(scribble->count("changeCanvasScale"), 0);
}

// Two texts posted in a row leave the last one shown and exactly one spinner; an empty text then
// removes the spinner.
TEST_F(PluginCommands, StatusTextsEndingEmptyLeaveNoSpinner) {
  for (const char* text : {"a", "b"}) {
    WindowNotificationCenter::shared().post("refreshInfoStatus", QString(text));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->infoLabel()->text() == "b"; }, kDueMs));
  EXPECT_NE(view->statusSpinner(), nullptr);
  EXPECT_EQ(view->findChildren<StatusSpinner*>().size(), 1);
  WindowNotificationCenter::shared().post("refreshInfoStatus", QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->statusSpinner() == nullptr; }, kDueMs));
  EXPECT_TRUE(view->findChildren<StatusSpinner*>().isEmpty());
}

// The spinner's face lies at the spinner's place in the status line, at the window's foot however
// high the window is.
TEST_F(PluginCommands, StatusSpinnersFaceLiesAtItsPlaceInTheStatusLine) {
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), kDueMs));
  WindowNotificationCenter::shared().post("refreshInfoStatus", QString("busy"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->statusSpinner() != nullptr; }, kDueMs));
  // The face is looked up among the children of the window's QWindow, not among the view's
  // widgets.
  const auto* face = view->windowHandle()->findChild<SpinnerFace*>();
  ASSERT_NE(face, nullptr);
  for (const int height : {700, 560}) {
    view->resize(1000, height);
    // The face is 20×20, 6 from the left and 4 below the top of the status line, which starts
    // kStatusHeight above the window's foot.
    const QRect place(6, height - ImageMattingView::kStatusHeight + 4, 20, 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return face->isVisible() && face->geometry() == place; }, kDueMs))
        << "at " << height << " high the face lies at " << face->geometry().x() << "," << face->geometry().y()
        << " size " << face->width() << "x" << face->height();
  }
}

TEST_F(PluginCommands, PasteWritesThePictureAndImportsIt) {
  QImage picture(6, 5, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString pasted = QString::fromStdString(photoResizeFolder()) + "/pasted.png";
  // Any pasted.png left from an earlier run is removed first, so the check below can only pass on
  // a file this paste wrote.
  QFile::remove(pasted);
  QApplication::clipboard()->setImage(picture);
  view->onPaste();
  QFile file(pasted);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The first eight bytes must be the PNG signature, so the picture is written as PNG whatever the
  // clipboard held.
  EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(QImage(pasted).size(), QSize(6, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !scribble->importedPaths.isEmpty(); }, kDueMs));
  EXPECT_EQ(scribble->importedPaths.last(), pasted);
}

TEST_F(PluginCommands, PasteOfTextDoesNothing) {
  QApplication::clipboard()->setText("no picture");
  view->onPaste();
  // 200 ms of the event loop gives any queued import time to reach the scribble view.
  test::runEventLoopFor(200);
  EXPECT_TRUE(scribble->importedPaths.isEmpty());
  EXPECT_TRUE(view->infoLabel()->text().isEmpty());
}

}  // namespace

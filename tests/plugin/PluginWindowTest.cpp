// The focus plug-in laid over the real program: overlay, layout, pixels, mouse, drops, menus and
// the command line. Each test starts Tamlivo in this process with the plug-in's module.

#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "CIEAGLView.h"
#include "DrawView.h"
#include "EventLoopWaits.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "OverLayerWindow.h"
#include "RecordingScribbleView.h"
#include "MyCustomedSliderCell.h"
#include "ResultControlBar.h"
#include "ShowImageView.h"
#include "StartTamlivo.h"
#include "WindowNotificationCenter.h"

namespace {

using test::RecordingScribbleView;

// Counts both presses and releases that reach the filtered object, so one full click adds 2;
// returning false lets every event go on to its target.
class PressCounter : public QObject {
 public:
  int presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    presses += event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    return false;
  }
};

class PluginWindow : public testing::Test {
 protected:
  // Runs once before the suite's first launch: the stored setting and the scribble view factory
  // must both be in place before any program instance builds its main view.
  static void SetUpTestSuite() {
    // The program's own settings file: the tutorial would take the input away.
    setTamlivoIdentity();
    QSettings().setValue("hideHelpWindow", true);
    // From here on, each main view made in this process gets a RecordingScribbleView, which launch
    // picks up afterwards.
    test::useRecordingScribbleViews();
  }

  // Starts the program with the plug-in's module, polls until the ImageMattingView under the
  // shell's view is visible, then takes the scribble view that the factory made last.
  void launch(const QStringList& files = {}) {
    shell = std::make_unique<test::LaunchedShell>(files, ImageMatting_GetModule);
    ASSERT_TRUE(shell->launched());
    ASSERT_TRUE(QTest::qWaitFor([&] {
      // The poll stores view as it goes, so after a successful wait view holds the widget it
      // found.
      view = shell->view()->findChild<ImageMattingView*>();
      return view && view->isVisible();
    }, test::kHangMs));
    // Read only after the view is visible, because the factory records its view while the main
    // view builds it.
    scribble = test::lastRecordingScribbleView();
    ASSERT_NE(scribble, nullptr);
  }
  // Ends this program instance before the next test launches another.
  void TearDown() override { shell.reset(); }

  CANVAS_HANDLE canvas() const { return shell->mainView()->drawView()->canvas(); }
  // QTest's mouse functions on the QWindow take top-level window coordinates, so widget points are
  // mapped into them here.
  QPoint inWindow(QWidget* widget, QPoint p) const { return widget->mapTo(shell->window(), p); }
  // Rendered from the window itself, so that other tests' windows on the shared display cannot
  // cover the probe.
  QColor pixelAt(QWidget* widget, QPoint p) const {
    const QImage shot = shell->window()->grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2, window point (10, 20) is read at
    // pixel (20, 40).
    return shot.pixelColor(widget->mapTo(shell->window(), p) * shot.devicePixelRatio());
  }

  // Holds each test's PNGs and is removed with the fixture.
  QTemporaryDir dir;
  std::unique_ptr<test::LaunchedShell> shell;
  ImageMattingView* view = nullptr;
  RecordingScribbleView* scribble = nullptr;
};

// Checks each channel separately: grey 18 with tolerance 2 accepts 16 to 20 in red, green and
// blue.
void expectGrey(const QColor& colour, int grey, int tolerance, const char* where) {
  EXPECT_NEAR(colour.red(), grey, tolerance) << where;
  EXPECT_NEAR(colour.green(), grey, tolerance) << where;
  EXPECT_NEAR(colour.blue(), grey, tolerance) << where;
}

TEST_F(PluginWindow, OverlayAndMainViewCoverThePaintingViewExactly) {
  launch();
  auto* overlay = qobject_cast<OverLayerWindow*>(view->parentWidget());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->parentWidget(), shell->view());
  EXPECT_EQ(overlay->geometry(), shell->view()->rect());
  EXPECT_EQ(view->geometry(), overlay->rect());

  const int w = view->width(), h = view->height();
  // With h = 600, the status line covers y 572 to 599 and the control bar covers y 508 to 571, so
  // the bar sits directly on the status line.
  EXPECT_EQ(view->statusLine()->geometry(), QRect(0, h - 28, w, 28));
  EXPECT_EQ(view->toolColumn()->geometry(), QRect(0, 0, 72, h - 28));
  EXPECT_EQ(view->controlBar()->geometry(), QRect(72, h - 92, w - 72, 64));
  EXPECT_EQ(view->scribblePane()->width(), view->resultPane()->width());
  // QRect::bottom() is top + height - 1, so a bottom of h - 93 ends the pane one row above the
  // control bar's top at h - 92.
  EXPECT_EQ(view->scribblePane()->geometry().bottom(), h - 93);
  EXPECT_EQ(view->scribbleView()->size(), view->scribblePane()->size());
  EXPECT_EQ(view->helpLeftView()->geometry(), view->scribblePane()->geometry());
}

TEST_F(PluginWindow, ResultControlsShowInTheControlBarsRightHalf) {
  launch();
  ResultControlBar* controls = view->showImageView()->controls();
  ASSERT_NE(controls, nullptr);
  ASSERT_TRUE(view->controlBar()->isAncestorOf(controls));
  const QRect bar = view->controlBar()->geometry();
  // Tags 401 to 404 name the four blur type buttons; each must be visible, lie inside the bar and
  // start in its right half, e.g. at x 472 or later for a bar 800 wide at x 72.
  for (int tag = 401; tag <= 404; ++tag) {
    QToolButton* button = controls->blurTypeButton(tag);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible()) << tag;
    // The button is mapped into the view so that it can be compared with the bar's geometry.
    const QRect inView(button->mapTo(view, QPoint(0, 0)), button->size());
    EXPECT_TRUE(bar.contains(inView)) << tag;
    EXPECT_GE(inView.left(), bar.left() + bar.width() / 2) << tag;
  }
  EXPECT_TRUE(controls->blurMetricsSlider()->isVisible());
}

TEST_F(PluginWindow, ImportedPhotoShowsUnderTheScribblePane) {
  launch();
  // Set before posting, so the import goes through the real ScribbleView and loads pixels instead
  // of answering at once.
  scribble->realImport = true;
  const QString photo = test::writePng(dir.filePath("white.png"), 600, 400);
  WindowNotificationCenter::shared().post("openImage", QStringList{photo});
  // importedPaths only grows once the import has answered, so this wait also waits for the result
  // stored in importResult.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !scribble->importedPaths.isEmpty(); }, test::kHangMs));
  EXPECT_EQ(scribble->importResult, 0);

  const QWidget* pane = view->scribblePane();
  // The new document shows at the next frames; a loaded machine draws them late.
  (void)QTest::qWaitFor(
      [&] { return pixelAt(view->scribblePane(), pane->rect().center()) == QColor(Qt::white); }, test::kHangMs);
  expectGrey(pixelAt(view->scribblePane(), pane->rect().center()), 255, 3, "scribble pane centre");
  expectGrey(pixelAt(view->toolColumn(), QPoint(10, view->toolColumn()->height() - 10)), 18, 2, "tool column");
  expectGrey(pixelAt(view->statusLine(), QPoint(view->width() / 2 + 20, 10)), 221, 2, "status line");
}

TEST_F(PluginWindow, RightDragOverTheScribblePanePansTheDocument) {
  launch();
  int x = 0, y = 0, w = 0, h = 0;
  // Doc_GetViewRect returns 0 on success, and the untouched document starts at x -1024.
  ASSERT_EQ(Doc_GetViewRect(canvas(), &x, &y, &w, &h), 0);
  ASSERT_EQ(x, -1024);
  QWindow* window = shell->window()->windowHandle();
  const QPoint start = inWindow(view->scribblePane(), view->scribblePane()->rect().center());
  QTest::mousePress(window, Qt::RightButton, {}, start);
  // Ten moves of 10 points each drag 100 points to the right, which should shift the view
  // rectangle's x from -1024 to -1124.
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, start + QPoint(step * 10, 0));
  QTest::mouseRelease(window, Qt::RightButton, {}, start + QPoint(100, 0));
  // The pan reaches the document at a later turn of the event loop, late on a busy machine.
  (void)QTest::qWaitFor([&] { return Doc_GetViewRect(canvas(), &x, &y, &w, &h) == 0 && x == -1124; }, test::kHangMs);
  // Asked again after the wait, so that a timed-out pan is reported with the values it actually
  // had.
  ASSERT_EQ(Doc_GetViewRect(canvas(), &x, &y, &w, &h), 0);
  EXPECT_EQ(x, -1124);
}

TEST_F(PluginWindow, LeftClickOnAnEmptyPartStopsAtTheMainView) {
  launch();
  PressCounter counter;
  shell->view()->installEventFilter(&counter);
  QWindow* window = shell->window()->windowHandle();
  // Both points lie on empty parts of the plug-in's widgets; with a filter on the main view, any
  // click that climbs to it would raise the count.
  QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(view->controlBar(), QPoint(20, 20)));
  QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(view->toolColumn(), QPoint(10, view->toolColumn()->height() - 10)));
  // Gives any queued delivery a chance to arrive before the count is read.
  test::runEventLoopFor(50);
  EXPECT_EQ(counter.presses, 0);
  shell->view()->removeEventFilter(&counter);
}

TEST_F(PluginWindow, DropOnTheToolColumnPostsOpenImageAndAddsNoLayer) {
  launch();
  QByteArrayList posted;
  WindowNotificationCenter::shared().addObserver(this, "openImage",
                                                 [&](const QVariant& o) { posted = o.value<QByteArrayList>(); });
  const int layers = Doc_Layer_GetCount(canvas());
  const QString photo = test::writePng(dir.filePath("drop.png"), 40, 30);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(photo)});
  QWidget* column = view->toolColumn();
  const QPointF at(10, column->height() - 10);
  // Events are sent straight to the tool column without a real drag; the enter event has to be
  // accepted, or a real drag would never reach the drop.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &drop);
  WindowNotificationCenter::shared().removeObservers(this);

  EXPECT_EQ(posted, QByteArrayList{QFile::encodeName(photo)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return scribble->importedPaths.contains(photo); }, test::kHangMs));
  // The dropped photo goes through the scribble view's import, not into the canvas, so the layer
  // count stays the same.
  EXPECT_EQ(Doc_Layer_GetCount(canvas()), layers);
}

TEST_F(PluginWindow, MenusInPlaceWithDistinctShortcutsAndUndoReachesThePlugIn) {
  launch();
  // The menus may appear some time after launch, so the test waits for all six titles before
  // comparing them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::menuTitles(shell->window()).size() == 6; }, test::kHangMs));
  EXPECT_EQ(test::menuTitles(shell->window()),
            (QStringList{"Tamlivo", "File", "Edit", "View", "Painting", "Help"}));
  QSet<QString> seen;
  // Each shortcut text across the menu bar's actions may appear only once; seen then also serves
  // the check for the required keys.
  for (QAction* action : test::menuBarActions(shell->window())) {
    for (const QKeySequence& key : action->shortcuts()) {
      const QString text = key.toString();
      EXPECT_FALSE(seen.contains(text)) << text.toStdString() << " twice";
      seen.insert(text);
    }
  }
  // "Ctrl++" and "Ctrl+=" are both expected, so each must be bound as its own shortcut.
  for (const char* key : {"Ctrl+O", "Ctrl+S", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+V", "Ctrl+-", "Ctrl++",
                          "Ctrl+=", "Ctrl+0", "Ctrl+1"}) {
    EXPECT_TRUE(seen.contains(key)) << key;
  }
  const QStringList edit = [&] {
    QStringList texts;
    for (QAction* a : test::findAction(shell->window(), "Edit")->menu()->actions()) texts += a->text();
    return texts;
  }();
  // The empty string is the separator's text; only the first six entries are compared, so later
  // entries can change freely.
  EXPECT_EQ(edit.mid(0, 6), (QStringList{"Import Image...", "Undo", "Redo", "", "Copy to Clipboard", "Paste"}));

  // A key click only reaches the menu shortcuts while the window is active, so the test waits
  // until it is.
  shell->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell->window(), test::kHangMs));
  QTest::keyClick(shell->window(), Qt::Key_Z, Qt::ControlModifier);
  // Exactly one recorded "undo" shows that Ctrl+Z reached the plug-in's scribble view once and no
  // more.
  EXPECT_EQ(scribble->count("undo"), 1);
}

TEST_F(PluginWindow, PhotoGivenOnTheCommandLineIsImported) {
  const QString photo = test::writePng(dir.filePath("argument.png"), 40, 30);
  // The photo is passed as a command-line file, and the import is the only thing the test checks.
  launch({photo});
  ASSERT_TRUE(QTest::qWaitFor([&] { return scribble->importedPaths.contains(photo); }, test::kHangMs));
}

}  // namespace

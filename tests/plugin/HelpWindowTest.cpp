// The tutorial window over a stand-in main window: its place, modality, page, check box and the
// two ways to close it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QWebEngineView>
#include <cmath>
#include <cstdlib>

#include "EventLoopWaits.h"
#include "HelpWindow.h"
#include "ImageMattingModule.h"
#include "LaunchedShell.h"
#include "PathHelpers.h"
#include "TutorialPage.h"
#include "UrlRecorder.h"

namespace {

// Before the QApplication: the web view's sandbox refuses to start as root.
const bool kSandboxOff = [] {
  // Only an effective root user gets the variable. An overwrite flag of 0 leaves any value already
  // in the environment as it is.
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  return true;
}();

// A separate limit used wherever a test waits for the web view's title to become the tutorial's.
constexpr int kPageLoadMs = 60000;

class PluginTutorial : public ::testing::Test {
 protected:
  PluginTutorial() {
    // These names select the QSettings file. Removing the hide key first means each test starts
    // with the tutorial not switched off, whatever an earlier test or run stored.
    QCoreApplication::setApplicationName(QStringLiteral("Tamlivo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamlivo"));
    QSettings().remove(QLatin1String(HelpWindow::kHideKey));
    // A known main-window geometry, from which the tutorial's expected inset is computed.
    mainWindow.setGeometry(100, 100, 1000, 700);
    mainWindow.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&mainWindow, test::kHangMs));
  }
  ~PluginTutorial() override {
    // help is a QPointer, so it is null once the window has been destroyed. Only a window still
    // alive is deleted here.
    if (help) delete help.data();
  }

  // A fresh QSettings on the file as written, not on an object that may cache.
  static QVariant storedHideSetting() {
    QSettings file(QSettings().fileName(), QSettings::IniFormat);
    return file.value(QLatin1String(HelpWindow::kHideKey));
  }

  static bool modalEnds(QPointer<HelpWindow>& window) {
    // Both must hold: no widget is modal any more, and the QPointer has gone null, meaning the
    // window was destroyed and not just hidden.
    return QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr && !window; }, test::kHangMs);
  }

  // The tutorial window on screen, if any.
  static HelpWindow* shownHelpWindow() {
    // The visibility test skips HelpWindow objects that exist but are hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) return help;
    return nullptr;
  }

  QWidget mainWindow;
  QPointer<HelpWindow> help;
};

TEST_F(PluginTutorial, OpensInsetOverTheWindowApplicationModalShowingTheTutorialPage) {
  help = HelpWindow::showOver(&mainWindow, true);
  ASSERT_TRUE(help);
  const QRect frame = mainWindow.frameGeometry();
  // Inset by a tenth on each side and four fifths in size, using integer division. For example, a
  // frame at x 100 and 1000 wide gives x 200 and width 800.
  const QRect expected(frame.x() + frame.width() / 10, frame.y() + frame.height() / 10,
                       frame.width() * 4 / 5, frame.height() * 4 / 5);
  EXPECT_EQ(help->geometry(), expected);
  EXPECT_EQ(help->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == help; }, test::kHangMs));
  EXPECT_EQ(help->windowTitle(), QStringLiteral("Tamlivo Tutorial"));

  // The bar below the page, in the window's own coordinates.
  const int w = expected.width(), h = expected.height();
  // The view fills all but the bottom 38 pixels. The check box spans that strip from x 32, and the
  // close button sits 5 pixels lower, 105 pixels from the right edge.
  EXPECT_EQ(help->webView()->geometry(), QRect(0, 0, w, h - 38));
  EXPECT_EQ(help->checkButton()->geometry(), QRect(32, h - 38, 400, 38));
  EXPECT_EQ(help->closeButton()->geometry(), QRect(w - 105, h - 33, 60, 28));
  EXPECT_TRUE(help->checkButton()->isVisible());
  EXPECT_EQ(help->checkButton()->text(), QStringLiteral(" Don't show this on startup"));
  EXPECT_FALSE(help->checkButton()->isChecked());

  // After the title shows the load finished, the view's URL must equal the tutorial URL exactly.
  const QUrl page = getTutorialUrl();
  ASSERT_TRUE(page.isValid());
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->webView()->title() == "Tamlivo Tutorial"; }, kPageLoadMs))
      << help->webView()->title().toStdString();
  EXPECT_EQ(help->webView()->url(), page);

  // Closing from code must end the modal state just as the close button does.
  help->close();
  EXPECT_TRUE(modalEnds(help));
}

TEST_F(PluginTutorial, CheckBoxStoresTheSettingAtEveryClickAndCloseEndsTheModalState) {
  help = HelpWindow::showOver(&mainWindow, true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help, test::kHangMs));
  // Clicks near the left end of the box at its vertical middle. Each click must reach the settings
  // file at once, since storedHideSetting reads the file rather than a cache.
  QTest::mouseClick(help->checkButton(), Qt::LeftButton, {}, QPoint(10, 19));
  EXPECT_EQ(storedHideSetting(), QVariant(true));
  QTest::mouseClick(help->checkButton(), Qt::LeftButton, {}, QPoint(10, 19));
  EXPECT_EQ(storedHideSetting(), QVariant(false));
  QTest::mouseClick(help->checkButton(), Qt::LeftButton, {}, QPoint(10, 19));
  EXPECT_EQ(storedHideSetting(), QVariant(true));

  // Closing keeps the last stored value, so the close button neither rewrites nor clears the key.
  QTest::mouseClick(help->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(modalEnds(help));
  EXPECT_EQ(storedHideSetting(), QVariant(true));
}

TEST_F(PluginTutorial, TutorialButtonFormHasNoCheckBoxAndLeavesTheSetting) {
  // Presetting true means this form writing false, or removing the key, would show in the final
  // check.
  QSettings().setValue(QLatin1String(HelpWindow::kHideKey), true);
  help = HelpWindow::showOver(&mainWindow, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help, test::kHangMs));
  EXPECT_FALSE(help->checkButton()->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), help);
  QTest::mouseClick(help->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(modalEnds(help));
  EXPECT_EQ(storedHideSetting(), QVariant(true));
}

// The real program with the focus plug-in: the tutorial follows the plug-in's start unless the
// box was ticked in an earlier run.
TEST_F(PluginTutorial, FollowsThePluginsStartUntilSwitchedOff) {
  mainWindow.hide();
  // The clock starts before the launch, so shown counts the launch itself plus the delay after it.
  QElapsedTimer clock;
  clock.start();
  {
    test::LaunchedShell shell(QStringList(), &ImageMatting_GetModule);
    ASSERT_TRUE(shell.launched());
    const qint64 launched = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownHelpWindow() != nullptr; }, test::kHangMs));
    const qint64 shown = clock.elapsed();
    help = shownHelpWindow();
    // The plug-in runs between the start of the launch and its end; the window follows 0.8 s
    // later. A loaded machine delays it by seconds, so only a window that comes too early fails.
    EXPECT_GE(shown, 500);
    // The delays are only recorded, not asserted, apart from the lower bound above.
    RecordProperty("tutorial_after_launch_ms", static_cast<int>(shown - launched));

    const QRect frame = shell.window()->frameGeometry();
    const double w = frame.width(), h = frame.height();
    // Unlike the fixture tests' integer division, this compares against rounded fractions of the
    // launched window's frame. For example, a frame 1001 wide gives 4 * 1001 / 5 = 800.8, rounded
    // to 801.
    EXPECT_EQ(help->geometry(), QRect(std::lround(frame.x() + w / 10), std::lround(frame.y() + h / 10),
                                      std::lround(4 * w / 5), std::lround(4 * h / 5)));
    EXPECT_EQ(QApplication::activeModalWidget(), help);
    EXPECT_EQ(help->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(help->checkButton()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return help->webView()->title() == "Tamlivo Tutorial"; }, kPageLoadMs));
    RecordProperty("tutorial_page_loaded_ms", static_cast<int>(clock.elapsed() - shown));

    // Ticking the box in this run stores the key that the second launch must honour.
    QTest::mouseClick(help->checkButton(), Qt::LeftButton, {}, QPoint(10, 19));
    EXPECT_EQ(storedHideSetting(), QVariant(true));
    QTest::mouseClick(help->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(modalEnds(help));
  }
  {
    // The first shell's scope has ended. Running the loop for 1.5 s outlasts the 0.8 s delay, and
    // with the key stored no visible tutorial may appear.
    test::LaunchedShell shell(QStringList(), &ImageMatting_GetModule);
    ASSERT_TRUE(shell.launched());
    test::runEventLoopFor(1500);
    EXPECT_EQ(shownHelpWindow(), nullptr);
  }
}

TEST(PluginTutorialLinks, OnlyTheTutorialsOwnSiteStaysInThePage) {
  const QUrl web("https://tutorial.example/help/index.html");
  const QUrl local = QUrl::fromLocalFile("/opt/tamlivo/tutorial.html");
  // A target is the same site only if scheme, host and port all match the home URL. The http and
  // port rows each differ in one of these. A local file matches a local home, while a web URL does
  // not.
  struct Row {
    QUrl home, target;
    bool same;
  } rows[] = {
      {web, QUrl("https://tutorial.example/help/step2.html"), true},
      {web, QUrl("https://other.example/"), false},
      {web, QUrl("http://tutorial.example/help/"), false},
      {web, QUrl("https://tutorial.example:8443/"), false},
      {local, QUrl::fromLocalFile("/opt/tamlivo/more.html"), true},
      {local, QUrl("https://tutorial.example/"), false},
  };
  for (const Row& row : rows) {
    // Rows share one test, so each failure names its target.
    SCOPED_TRACE(row.target.toString().toStdString());
    EXPECT_EQ(TutorialPage::isSameSite(row.target, row.home), row.same);
  }
}

TEST_F(PluginTutorial, LinksToAnotherHostOpenInTheBrowserAndThePageStays) {
  test::UrlRecorder browser;
  help = HelpWindow::showOver(&mainWindow, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return help->webView()->title() == "Tamlivo Tutorial"; }, kPageLoadMs));
  // Navigation is started from script inside the loaded page. The other host's URL must be handed
  // out exactly once while the view stays on the tutorial URL.
  help->webView()->page()->runJavaScript(QStringLiteral("location.href = 'https://other.example/page';"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.opened().isEmpty(); }, test::kHangMs));
  ASSERT_EQ(browser.opened().size(), 1);
  EXPECT_EQ(browser.opened().front(), QUrl("https://other.example/page"));
  EXPECT_EQ(help->webView()->url(), getTutorialUrl());
}

}  // namespace

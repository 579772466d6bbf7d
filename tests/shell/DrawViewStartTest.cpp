// Starting the document view: the working document, the brush, the plug-in hand-over and the
// order in which they go; and a start where no working document can be made, which ends there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "CIEAGLView.h"
#include "DocumentShell.h"
#include "FileSizeLimit.h"
#include "PathHelpers.h"
#include "StartTamlivo.h"
#include "TimeLimits.h"

namespace fs = std::filesystem;

namespace {

TEST(DrawViewStart, OpensTheWorkingDocumentAndHandsTheCanvasToThePlugin) {
  setTamlivoIdentity();
  const fs::path caches = getCachesDirectory();
  const fs::path working = caches / "123123.001200.skdb";
  std::ofstream(working) << "junk left by an earlier run";
  test::BusRecorder transformBar("notificationSetTransformBar");
  test::CapturedFd out(STDOUT_FILENO);
  auto shell = std::make_unique<test::LaunchedShell>(QStringList(), test::fakeProvider());
  ASSERT_TRUE(shell->launched());
  const std::string printed = out.text();
  EXPECT_NE(printed.find((caches / "1374142160.000000.skdb").string() + "\n"), std::string::npos) << printed;

  DrawView* view = test::drawViewOf(*shell);
  ASSERT_TRUE(view->hasCanvas());
  EXPECT_EQ(view->getWorkingDocumentPath(), working.string());
  {
    DocumentGlScope scope;
    Doc_Flush(view->canvas());
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetViewRect(view->canvas(), &x, &y, &w, &h);
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{-1024, -1024, 2048, 2048}));
  }
  EXPECT_EQ(test::queryText(working, "PRAGMA integrity_check"), "ok");
  EXPECT_NE(view->brush(), nullptr);
  EXPECT_EQ(view->getState(), 3);
  EXPECT_EQ(transformBar.count, 1);

  const test::ModuleLog& log = test::moduleLog();
  EXPECT_EQ(log.creates, 1);
  EXPECT_EQ(log.document, view->canvas());
  EXPECT_EQ(log.window, shell->window());
  EXPECT_EQ(log.runs, 1);
  EXPECT_TRUE(view->isPluginRunning());
  EXPECT_EQ(log.stops, 0);

  shell->controller().shutdown();
  EXPECT_EQ(log.stops, 1);
  EXPECT_EQ(log.releases, 1);
  EXPECT_TRUE(log.canvasAtStop);
  EXPECT_TRUE(log.canvasAtRelease);
}

// Answers each application-modal alert with OK and keeps what the last one said.
class AlertAnswerer {
 public:
  AlertAnswerer() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++shown;
      text = box->text();
      info = box->informativeText();
      box->button(QMessageBox::Ok)->click();
    });
    m_timer.start(10);
  }
  int shown = 0;
  QString text, info;

 private:
  QTimer m_timer;
};

// Where the working document cannot be made, the program says so with the system's reason and
// ends before it makes a window or a GL context (whose driver would map its shader cache on the
// same full disk), leaving no empty document; the next start with room is normal.
TEST(DrawViewStart, AWorkingDocumentThatCannotBeCreatedEndsTheStartWithTheReason) {
  setTamlivoIdentity();
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  const fs::path blocker = fs::path(savedCache.toStdString()).parent_path() / "not-a-folder";
  std::ofstream(blocker) << "a file where a folder should be";
  struct Case {
    const char* name;
    QByteArray cache;  // empty: the test's own
    rlim_t sizeLimit;  // the bytes any file may hold; RLIM_INFINITY for no limit
    const char* reason;
  } const cases[] = {
      {"a full disk", QByteArray(), 0, "File too large"},
      {"no caches folder", QByteArray::fromStdString((blocker / "cache").string()), RLIM_INFINITY, "Not a directory"},
  };
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  for (const Case& c : cases) {
    if (!c.cache.isEmpty()) qputenv("XDG_CACHE_HOME", c.cache);
    const std::string working = DrawView::workingDocumentPath();
    std::ofstream(working) << "junk left by an earlier run";
    AlertAnswerer alerts;
    int exitCode = -1;
    std::unique_ptr<AppController> controller;
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.sizeLimit != RLIM_INFINITY) limit.emplace(c.sizeLimit);
      controller = startTamlivo(*app, {}, test::fakeProvider(), &exitCode);
    }
    qputenv("XDG_CACHE_HOME", savedCache);
    EXPECT_EQ(controller, nullptr) << c.name;
    EXPECT_EQ(exitCode, 1) << c.name;
    EXPECT_EQ(alerts.shown, 1) << c.name;
    EXPECT_EQ(alerts.text, "The working document could not be created.") << c.name;
    EXPECT_EQ(alerts.info, QString::fromStdString(working) + "\n" + c.reason) << c.name;
    EXPECT_FALSE(fs::exists(working)) << c.name;
    const QWidgetList widgets = QApplication::allWidgets();
    EXPECT_TRUE(std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) { return qobject_cast<CIEAGLView*>(w); }))
        << c.name << ": no GL view was made";
    EXPECT_EQ(test::moduleLog().creates, 0) << c.name;
  }

  test::LaunchedShell shell(QStringList(), test::fakeProvider());
  ASSERT_TRUE(shell.launched());
  EXPECT_TRUE(test::drawViewOf(shell)->hasCanvas());
  EXPECT_EQ(shell.controller().documentAlert(), nullptr);
}

}  // namespace

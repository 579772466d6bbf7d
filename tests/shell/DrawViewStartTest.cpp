// Starting the document view: the working document, the brush, the plug-in hand-over and the
// order in which they go; and a start where no working document can be made.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>

#include "CIEAGLView.h"
#include "DocumentShell.h"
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

TEST(DrawViewStart, WithoutACachesFolderTheUserIsToldAndNothingReachesAMissingCanvas) {
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  const fs::path blocker = fs::path(savedCache.toStdString()).parent_path() / "not-a-folder";
  std::ofstream(blocker) << "a file where a folder should be";
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((blocker / "cache").string()));

  test::CapturedFd err(STDERR_FILENO);
  test::CapturedFd out(STDOUT_FILENO);
  {
    test::LaunchedShell shell(QStringList(), test::fakeProvider());
    ASSERT_TRUE(shell.launched());
    EXPECT_FALSE(test::drawViewOf(shell)->hasCanvas());
    QMessageBox* alert = shell.controller().documentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "The working document could not be created.");
    EXPECT_TRUE(alert->informativeText().endsWith("/123123.001200.skdb")) << alert->informativeText().toStdString();
    for (const char* item : {"Import Image...", "Save Painting", "Save Painting As...", "Undo Painting Step",
                             "Redo Painting Step", "Move View Left", "Move View Right", "Move View Up",
                             "Move View Down"}) {
      EXPECT_FALSE(test::findAction(shell.window(), item)->isEnabled()) << item;
    }
    // Every entry that would reach the canvas.
    shell.controller().undo();
    shell.controller().canvasZoomLeft();
    {
      DocumentGlScope scope;
      test::drawViewOf(shell)->redo();
      test::drawViewOf(shell)->newImage();
    }
    // The next turn of the loop draws them, without a canvas to draw.
    const quint64 frames = shell.view()->frameCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.view()->frameCount() > frames; }, test::kHangMs));
    alert->close();
    EXPECT_EQ(test::moduleLog().creates, 0);
  }
  qputenv("XDG_CACHE_HOME", savedCache);
  const std::string printed = out.text() + err.text();
  EXPECT_EQ(printed.find("bad handle"), std::string::npos) << printed;
}

}  // namespace

// Undo, redo and new images from the menu and the application object, and the items that stay
// off while the plug-in runs.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "DocumentShell.h"
#include "PathHelpers.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// These items are off while the plug-in runs and come back on after a new image. The two save
// items are left out because they stay on.
const char* const kDocumentItems[] = {"Import Image...", "Undo Painting Step", "Redo Painting Step", "Move View Left",
                                      "Move View Right", "Move View Up",       "Move View Down"};

class UndoNewShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
  }
  // Expects the item to exist, since the found action is used without a check.
  void trigger(const char* item) { test::findAction(shell.window(), item)->trigger(); }
  test::LaunchedShell shell;
  DrawView* view = nullptr;
};

// Undoing the one stroke leaves no painted pixels and redoing brings some back. Neither step may
// post a background name, because the stroke did not change the background.
TEST_F(UndoNewShell, UndoAndRedoTakeTheLastStrokeBackAndForth) {
  test::paintStroke(view->canvas(), view->brush(), 200);
  test::BusRecorder background("notificationSetBackgroundCell");
  trigger("Undo Painting Step");
  EXPECT_EQ(test::paintedPixels(view->canvas()), 0);
  trigger("Redo Painting Step");
  EXPECT_GT(test::paintedPixels(view->canvas()), 0);
  EXPECT_EQ(background.count, 0);
}

// A 16x16 PNG is set as the first background, then undone directly until the background reads
// "null", counting the steps. Redoing and undoing that many steps through the menu must post the
// name once and then "null" once.
TEST_F(UndoNewShell, ABackgroundNameIsPostedWhenUndoOrRedoChangesIt) {
  test::TempDir dir;
  QImage paper(16, 16, QImage::Format_RGBA8888);
  paper.fill(Qt::yellow);
  const std::string path = (dir.path() / "paper.png").string();
  ASSERT_TRUE(paper.save(QString::fromStdString(path), "PNG"));
  char name[DOC_STRING_MAX] = {};
  char undone[DOC_STRING_MAX] = {};
  int steps = 0;
  {
    DocumentGlScope scope;
    ASSERT_EQ(Doc_SetBackground(view->canvas(), path.c_str(), 0, 0), 0);
    Doc_GetBackground(view->canvas(), name);
    // The change may be logged as more than one step.
    for (steps = 1; steps <= 4; ++steps) {
      Doc_UndoStroke(view->canvas());
      Doc_GetBackground(view->canvas(), undone);
      if (std::string_view(undone) == "null") break;
    }
  }
  ASSERT_STRNE(name, "null");
  // A document's first background has no old name: its undo shows none.
  ASSERT_STREQ(undone, "null");
  test::BusRecorder background("notificationSetBackgroundCell");
  // Several redo steps together still post the name only once, not once per step.
  for (int i = 0; i < steps; ++i) trigger("Redo Painting Step");
  EXPECT_EQ(background.strings, std::vector<std::string>{name});
  for (int i = 0; i < steps; ++i) trigger("Undo Painting Step");
  EXPECT_EQ(background.strings, (std::vector<std::string>{name, "null"}));
}

TEST(UndoNewShellPlugin, NewImagesLeaveOneWorkingFileAndStopThePluginOnce) {
  test::LaunchedShell shell(QStringList(), test::fakeProvider());
  ASSERT_TRUE(shell.launched());
  test::BusRecorder background("notificationSetBackgroundCell");
  test::BusRecorder zoom("notificationSetZoomBar");
  {
    DocumentGlScope scope;
    shell.controller().appDelegate()->newImage();
    shell.controller().appDelegate()->newImage();
  }
  int documents = 0;
  // Each entry adds 1 when its extension is .skdb and 0 otherwise.
  for (const auto& entry : fs::directory_iterator(getCachesDirectory())) documents += entry.path().extension() == ".skdb";
  EXPECT_EQ(documents, 1);
  EXPECT_EQ(background.strings, (std::vector<std::string>{"null", "null"}));
  EXPECT_EQ(zoom.count, 2);
  EXPECT_EQ(test::moduleLog().stops, 1);
  EXPECT_EQ(test::moduleLog().releases, 1);
}

// While the plug-in runs, the listed items are off but both saves stay on. A new image followed by
// a menu-state update turns the listed items back on.
TEST(UndoNewShellPlugin, WhileThePluginRunsOnlyTheSavesChangeNothingBehindIt) {
  test::LaunchedShell shell(QStringList(), test::fakeProvider());
  ASSERT_TRUE(shell.launched());
  for (const char* item : kDocumentItems) EXPECT_FALSE(test::findAction(shell.window(), item)->isEnabled()) << item;
  for (const char* item : {"Save Painting", "Save Painting As..."}) {
    EXPECT_TRUE(test::findAction(shell.window(), item)->isEnabled()) << item;
  }
  {
    DocumentGlScope scope;
    shell.controller().appDelegate()->newImage();
  }
  // What opening a menu does.
  shell.controller().updateMenuStates();
  for (const char* item : kDocumentItems) EXPECT_TRUE(test::findAction(shell.window(), item)->isEnabled()) << item;
}

}  // namespace

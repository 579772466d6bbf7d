// A picture that decodes but that the document refuses: the import alert, and the document as it
// was, without the empty layer the library leaves nor the steps that made and removed it.

#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>

#include "DocumentShell.h"
#include "LibrarySeams.h"
#include "TempDir.h"

namespace {

// The layers' ids from the bottom up, then the active one.
std::vector<int> layerState(CANVAS_HANDLE canvas) {
  DocumentGlScope scope;
  std::vector<int> ids;
  for (int i = 0; i < Doc_Layer_GetCount(canvas); ++i) ids.push_back(Doc_Layer_GetIDByOrder(canvas, i));
  ids.push_back(Doc_Layer_GetActive(canvas));
  return ids;
}

// The program launched, and a picture that decodes.
class ImportRefused : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
    QImage picture(8, 4, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "PNG"));
  }

  test::LaunchedShell shell;
  DrawView* view = nullptr;
  test::TempDir dir;
  const QString path = QString::fromStdString((dir / "picture.png").string());
};

TEST_F(ImportRefused, AlertsAndLeavesTheLayersAsTheyWere) {
  const std::vector<int> before = layerState(view->canvas());

  test::BusRecorder added("notificationTableViewAddLayer");
  {
    test::RefusedImageImport refused;
    EXPECT_FALSE(shell.controller().openFile(path));
  }
  EXPECT_EQ(added.count, 0);
  EXPECT_EQ(layerState(view->canvas()), before);
  QMessageBox* alert = shell.controller().documentAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "The image could not be imported.");
  EXPECT_EQ(alert->informativeText(), path);
  alert->close();
}

// Undo after a refused import takes back the step before it, and redo brings that step back and
// nothing more: no layer of the import comes back either way.
TEST_F(ImportRefused, UndoAndRedoGoOnFromTheStepBeforeTheImport) {
  const std::vector<int> start = layerState(view->canvas());
  {
    DocumentGlScope scope;
    ASSERT_GE(Doc_Layer_AddPaint(view->canvas(), Doc_Layer_GetCount(view->canvas())), 0);
  }
  const std::vector<int> painted = layerState(view->canvas());
  ASSERT_NE(painted, start);

  {
    test::RefusedImageImport refused;
    EXPECT_FALSE(shell.controller().openFile(path));
  }
  if (QMessageBox* alert = shell.controller().documentAlert()) alert->close();
  EXPECT_EQ(layerState(view->canvas()), painted);
  shell.controller().undo();
  EXPECT_EQ(layerState(view->canvas()), start) << "undo takes back the step before the import";
  shell.controller().redo();
  EXPECT_EQ(layerState(view->canvas()), painted);
  shell.controller().redo();
  EXPECT_EQ(layerState(view->canvas()), painted) << "nothing of the import is left to redo";
}

}  // namespace

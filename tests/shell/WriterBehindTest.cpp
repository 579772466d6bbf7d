// The working document while its writer is slow: the stroke's commit is kept waiting by a reader
// of the file. The stroke's end waits for it, so that a save right after the stroke and a
// reopening of the working document itself read a file that holds the stroke.

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSettings>

#include <chrono>
#include <thread>

#include "DocumentShell.h"
#include "LibrarySeams.h"
#include "TempDir.h"

namespace {

class WriterBehind : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
    QSettings().setValue("NoRate", true);
  }
  // A stroke through the facade whose commit the writer is held in for a while.
  void strokeWithItsCommitHeld() {
    test::WriterHeldInCommit writer(view->canvas());
    bool held = false;
    std::thread holder([&] {
      held = writer.hold();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      writer.release();
    });
    {
      DocumentGlScope scope;
      Doc_BeginOneStroke(view->canvas());
      for (int i = 0; i < 300; ++i) {
        Doc_StrokeTo(view->canvas(), view->brush(), 0x0000FF, -75 + i / 2, i / 4, 1.0f, 0.01f);
      }
      Doc_EndOneStroke(view->canvas());
    }
    holder.join();
    EXPECT_TRUE(held);
    char why[DOC_STRING_MAX] = {};
    EXPECT_EQ(Doc_GetStoreFailure(view->canvas(), why), 0) << why;
  }
  // The active layer's pixels around the stroke.
  std::vector<std::uint8_t> strokePixels() {
    DocumentGlScope scope;
    std::vector<std::uint8_t> rgba(200 * 200 * 4, 0);
    Doc_Layer_CopyToContinuousMemory(view->canvas(), Doc_Layer_GetActive(view->canvas()), -100, -100, 200, 200,
                                     rgba.data());
    return rgba;
  }
  static int painted(const std::vector<std::uint8_t>& rgba) {
    int count = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4) count += rgba[i] != 0;
    return count;
  }
  test::LaunchedShell shell{QStringList(), test::fakeProvider()};
  DrawView* view = nullptr;
  test::TempDir dir;
};

using SavedDocumentHoldsLastStroke = WriterBehind;

TEST_F(SavedDocumentHoldsLastStroke, WhenSavedOverItsFileRightAfterTheStroke) {
  const QString path = QString::fromStdString((dir / "saved.skdb").string());
  {
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  }
  view->setDocumentPath(path.toUtf8().constData());
  strokeWithItsCommitHeld();
  const std::vector<std::uint8_t> stroke = strokePixels();
  ASSERT_GT(painted(stroke), 100);

  shell.controller().saveButtonPressed();
  EXPECT_EQ(shell.controller().documentAlert(), nullptr);
  {
    DocumentGlScope scope;
    ASSERT_TRUE(view->openDocument(path.toUtf8().constData()));
  }
  const std::vector<std::uint8_t> saved = strokePixels();
  EXPECT_EQ(painted(saved), painted(stroke));
  EXPECT_TRUE(saved == stroke);
}

using ReopenedWorkingDocument = WriterBehind;

TEST_F(ReopenedWorkingDocument, OpensAndHoldsTheStrokeTheWriterWasStoring) {
  const QString working = QString::fromStdString(view->getWorkingDocumentPath());
  strokeWithItsCommitHeld();
  const std::vector<std::uint8_t> stroke = strokePixels();
  ASSERT_GT(painted(stroke), 100);

  EXPECT_TRUE(shell.controller().openFile(working));
  QMessageBox* alert = shell.controller().documentAlert();
  EXPECT_EQ(alert, nullptr) << (alert ? alert->text().toStdString() : "");
  const std::vector<std::uint8_t> reopened = strokePixels();
  EXPECT_EQ(painted(reopened), painted(stroke));
  EXPECT_TRUE(reopened == stroke);
}

}  // namespace

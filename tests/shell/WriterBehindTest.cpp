// The working document while its writer is behind: a save right after a stroke and a reopening
// of the working document itself wait for the writer, so the file they read holds that stroke.

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSettings>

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
  // A stroke through the facade, left to the writer.
  void strokeLeftToTheWriter() {
    DocumentGlScope scope;
    Doc_BeginOneStroke(view->canvas());
    for (int i = 0; i < 300; ++i) {
      Doc_StrokeTo(view->canvas(), view->brush(), 0x0000FF, -75 + i / 2, i / 4, 1.0f, 0.01f);
    }
    Doc_EndOneStroke(view->canvas());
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
  test::WriterHeldInCommit writer(view->canvas());
  strokeLeftToTheWriter();
  const std::vector<std::uint8_t> stroke = strokePixels();
  ASSERT_GT(painted(stroke), 100);
  ASSERT_TRUE(writer.hold());

  shell.controller().saveButtonPressed();
  writer.release();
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
  test::WriterHeldInCommit writer(view->canvas());
  strokeLeftToTheWriter();
  const std::vector<std::uint8_t> stroke = strokePixels();
  ASSERT_GT(painted(stroke), 100);
  ASSERT_TRUE(writer.hold());

  EXPECT_TRUE(shell.controller().openFile(working));
  writer.release();
  QMessageBox* alert = shell.controller().documentAlert();
  EXPECT_EQ(alert, nullptr) << (alert ? alert->text().toStdString() : "");
  const std::vector<std::uint8_t> reopened = strokePixels();
  EXPECT_EQ(painted(reopened), painted(stroke));
  EXPECT_TRUE(reopened == stroke);
}

}  // namespace

// Saving through the real panels: the first save asks for a name, later ones write over it, a
// refused or failed save leaves the user's previous file whole and says so.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QMessageBox>
#include <csignal>
#include <filesystem>

#include "DocumentShell.h"
#include "EventLoopWaits.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Collects every Qt message while keepMessage is installed. Each test clears it first, since it is
// global.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages += text; }

// Each test starts with a launched shell whose canvas holds one painted stroke, so a save has
// content.
class SaveDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
    test::paintStroke(view->canvas(), view->brush(), 500);
  }
  // The save adds the extension itself: choosing "a" writes a.skdb, as the first test checks.
  QString file(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
  QFileDialog* openPanel(const char* item) {
    test::findAction(shell.window(), item)->trigger();
    QFileDialog* panel = shell.controller().panel();
    // Lets choosing an existing file be accepted without an overwrite question. The function
    // returns null when the action opened no panel.
    if (panel) panel->setOption(QFileDialog::DontConfirmOverwrite);
    return panel;
  }
  void choose(QFileDialog* panel, const QString& path) {
    panel->selectFile(path);
    static_cast<QDialog*>(panel)->accept();
  }
  // The rate prompt: not there now, there within a second; closed again.
  void expectPromptLater() {
    EXPECT_EQ(shell.controller().rateAlert(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.controller().rateAlert() != nullptr; }, test::kHangMs));
    closeRateAlert();
  }
  void closeRateAlert() {
    if (QMessageBox* alert = shell.controller().rateAlert()) alert->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.controller().rateAlert() == nullptr; }, test::kHangMs));
  }
  void expectSaveAlert() {
    // An ASSERT here returns from this helper only; the calling test goes on.
    QMessageBox* alert = shell.controller().documentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "The document could not be saved.");
    alert->close();
  }
  test::LaunchedShell shell;
  DrawView* view = nullptr;
  test::TempDir dir;
};

TEST_F(SaveDocument, TheFirstSaveAsksLaterOnesWriteOverTheChosenFile) {
  QFileDialog* panel = openPanel("Save Painting");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->nameFilters(), QStringList{"skdb (*.skdb)"});
  choose(panel, file("a"));
  const std::string saved = file("a.skdb").toStdString();
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(test::queryText(saved, "PRAGMA integrity_check"), "ok");
  // The last stored event must be the painted stroke's class.
  EXPECT_EQ(test::queryText(saved, "SELECT EventClass FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1"), "11");
  EXPECT_EQ(shell.controller().title(), "a");
  EXPECT_EQ(view->getDocumentPath(), saved);
  expectPromptLater();

  // Once the document has a name, Save Painting writes over it without a panel. The prompt is
  // checked at once, not awaited.
  EXPECT_EQ(openPanel("Save Painting"), nullptr);
  ASSERT_NE(shell.controller().rateAlert(), nullptr);
  closeRateAlert();

  const QByteArray before = test::fileBytes(file("a.skdb"));
  panel = openPanel("Save Painting As...");
  ASSERT_NE(panel, nullptr);
  // Cancelling Save As leaves the file byte for byte unchanged, yet the prompt still comes later.
  panel->reject();
  EXPECT_EQ(test::fileBytes(file("a.skdb")), before);
  expectPromptLater();
}

TEST_F(SaveDocument, SaveAsOntoTheWorkingDocumentIsRefused) {
  // Saving as the working document is refused: an alert, the painting kept, no document path and
  // no prompt within 800 ms.
  choose(openPanel("Save Painting As..."), QString::fromStdString(view->getWorkingDocumentPath()));
  expectSaveAlert();
  EXPECT_GT(test::paintedPixels(view->canvas()), 0);
  EXPECT_EQ(view->getDocumentPath(), "");
  test::runEventLoopFor(800);
  EXPECT_EQ(shell.controller().rateAlert(), nullptr);
}

// As root a read-only folder fails nothing: a file size limit makes the copy fail instead.
TEST_F(SaveDocument, AFailedSaveLeavesThePreviousFileWhole) {
  choose(openPanel("Save Painting"), file("a"));
  expectPromptLater();
  const QByteArray before = test::fileBytes(file("a.skdb"));
  // The limit below is half this size. For example, a 10000-byte file gives 5000 bytes, so a fresh
  // copy cannot be written whole.
  ASSERT_GT(before.size(), 4096);
  test::paintStroke(view->canvas(), view->brush(), 500);
  view->setDocumentChanged(true);

  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = rlim_t(before.size() / 2);
  setrlimit(RLIMIT_FSIZE, &limited);
  g_messages.clear();
  // The handler is swapped only around the save, and restored before the limit is lifted.
  const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
  test::findAction(shell.window(), "Save Painting")->trigger();
  qInstallMessageHandler(previous);
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(test::fileBytes(file("a.skdb")), before);
  EXPECT_EQ(g_messages.filter("Error saving: ").size(), 1) << g_messages.join('\n').toStdString();
  // The failed save leaves the document marked changed.
  EXPECT_TRUE(view->getDocumentChanged());
  expectSaveAlert();
  test::runEventLoopFor(800);
  EXPECT_EQ(shell.controller().rateAlert(), nullptr);
}

// The working document cannot store the newest work (a full disk): the save says the system's
// reason and writes no file; once there is room it saves, the kept work included.
TEST_F(SaveDocument, ASaveOfWorkNotStoredSaysWhyAndOnceThereIsRoomHoldsIt) {
  {
    DocumentGlScope scope;
    // Stores all pending work first, so the only unstored work is the parameter change made under
    // the limit.
    ASSERT_EQ(Doc_Flush(view->canvas()), 0);
  }
  {
    // The limit holds only inside this block; the later save depends on it being gone.
    test::FileSizeLimit limit(0);
    {
      // Logged outside any change: the writer keeps it.
      DocumentGlScope scope;
      Doc_Brush_SetParam(view->canvas(), view->brush(), 0, 1.5f);
    }
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    choose(openPanel("Save Painting"), file("a"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_messages.filter("Error saving: the working document could not be written out: File too large").size(),
              1)
        << g_messages.join('\n').toStdString();
    QMessageBox* alert = shell.controller().documentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(alert->informativeText().indexOf("File too large"), -1) << alert->informativeText().toStdString();
    alert->close();
  }
  // No file was written, and the document keeps no path.
  EXPECT_FALSE(fs::exists(file("a.skdb").toStdString()));
  EXPECT_EQ(view->getDocumentPath(), "");

  choose(openPanel("Save Painting"), file("a"));
  const std::string saved = file("a.skdb").toStdString();
  ASSERT_TRUE(fs::exists(saved));
  // The last event is now the parameter change's class rather than the stroke's, so the kept work
  // reached the copy.
  EXPECT_EQ(test::queryText(saved, "SELECT EventClass FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1"), "8");
  EXPECT_EQ(view->getDocumentPath(), saved);
  expectPromptLater();
}

}  // namespace

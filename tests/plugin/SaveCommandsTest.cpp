// Save and Copy as the user meets them: the save dialog driven through its own widgets, the busy
// alerts, the alert of a failed write (a disk that fills up included), and the rate prompt with its
// three answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "EventLoopWaits.h"
#include "ImageDecoder.h"
#include "RateAppPrompt.h"
#include "RemoveTree.h"
#include "ResourceLocator.h"
#include "ResultViewFixture.h"
#include "SaveDialogInput.h"
#include "SavePanelController.h"
#include "ShowImageView.h"
#include "TempDir.h"
#include "UrlRecorder.h"

namespace {

namespace fs = std::filesystem;
using test::chooseType;
using test::nameField;

constexpr int kPng = 0, kJpeg = 1, kTiff = 3;

class PluginSave : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().remove(RateAppPrompt::settingsKey());
    m_window.resize(800, 600);
    m_view = new ShowImageView(&m_window);
    m_view->setGeometry(400, 0, 200, 150);
    m_view->setScribbleLink(&m_scribble);
    m_view->setImageSize(test::kPhotoWidth, test::kPhotoHeight);
    m_view->setImage(test::makeCutOut());
    m_view->setBGImage(test::makePhoto());
    m_controller = std::make_unique<SavePanelController>(&m_window, m_view);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, test::kHangMs));
  }
  void TearDown() override {
    if (QFileDialog* dialog = save().saveDialog()) dialog->reject();
    if (QMessageBox* box = save().ratePrompt().prompt()) box->done(0);
    if (QMessageBox* box = save().alert()) box->done(0);
    QSettings().remove(RateAppPrompt::settingsKey());
  }

  // Opens the dialog and checks what it proposes.
  QFileDialog* openDialog(const QString& proposedName) { return openDialog(proposedName, m_dir.path()); }
  QFileDialog* openDialog(const QString& proposedName, const fs::path& folder) {
    save().onSave();
    QFileDialog* dialog = save().saveDialog();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog, test::kHangMs)) return nullptr;
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(nameField(dialog)->text(), proposedName);
    EXPECT_EQ(dialog->selectedNameFilter(), "PNG (*.png)");
    dialog->setDirectory(QString::fromStdString(folder.string()));
    return dialog;
  }

  // The whole road: dialog, name, type, accept; true once the file is there.
  bool saveAs(const QString& name, int type, const fs::path& expected) {
    // The dialog lists its folder on a thread of its own and, once the proposed file shows up
    // there, selects it and writes its name back over a typed one: a save into a folder that
    // holds the proposed file would race it.
    fs::create_directories(expected.parent_path());
    QFileDialog* dialog = openDialog(save().lastSaveName(), expected.parent_path());
    if (!dialog) return false;
    if (type != kPng) chooseType(dialog, type);
    if (!name.isEmpty()) {
      // Drops the proposed file's selection in the list, which the dialog clears only while its
      // name field has the focus: another window on the display may hold it, and the dialog would
      // then take the selected file and ask to replace it.
      dialog->selectFile(name);
      nameField(dialog)->setText(name);
    }
    // A question the test does not expect (the dialog's "replace?") would block the key click
    // for good: answer it and fail instead.
    QTimer::singleShot(10000, dialog, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "unexpected question: " << box->text().toStdString();
        box->reject();
      }
    });
    QTest::keyClick(nameField(dialog), Qt::Key_Return);
    return QTest::qWaitFor([&] { return fs::exists(expected); }, test::kHangMs);
  }

  SavePanelController& save() { return *m_controller; }

  // The prompt, if the save asks for one: a timer started with the written file decides, so once
  // the event loop has run past it the prompt is there or never comes.
  QMessageBox* waitForPrompt() {
    test::runEventLoopFor(300);
    return save().ratePrompt().prompt();
  }

  static void answer(QMessageBox* box, const QString& button) {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) return b->click();
    ADD_FAILURE() << "no button " << button.toStdString();
  }

  static std::string signatureOf(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.read(4).toHex().toStdString() : std::string();
  }

  QWidget m_window;
  ShowImageView* m_view = nullptr;
  test::RecordingScribble m_scribble;
  std::unique_ptr<SavePanelController> m_controller;
  test::TempDir m_dir;
};

TEST_F(PluginSave, FirstSaveProposesUntitledPngAndJpegRewritesTheName) {
  QFileDialog* dialog = openDialog("Untitled.png");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->labelText(QFileDialog::FileType), "Format:");
  EXPECT_EQ(dialog->nameFilters(), SavePanelController::fileTypes());
  chooseType(dialog, kJpeg);
  EXPECT_EQ(nameField(dialog)->text(), "Untitled.jpg");
  EXPECT_EQ(save().getFileFormat(), "jpg");
  QTest::keyClick(nameField(dialog), Qt::Key_Return);
  const fs::path written = m_dir / "Untitled.jpg";
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(written); }, test::kHangMs));
  EXPECT_EQ(signatureOf(written).substr(0, 6), "ffd8ff");
  imageio::Image decoded;
  ASSERT_TRUE(imageio::readImage(written.string(), decoded));
  EXPECT_EQ(decoded.width, test::kPhotoWidth);
  EXPECT_EQ(decoded.height, test::kPhotoHeight);
}

TEST_F(PluginSave, TheNextDialogProposesTheLastNameWithPngAgain) {
  ASSERT_TRUE(saveAs("holiday", kTiff, m_dir / "holiday.tiff"));
  EXPECT_EQ(signatureOf(m_dir / "holiday.tiff"), "49492a00");
  EXPECT_FALSE(fs::exists(m_dir / "holiday"));
  if (QMessageBox* prompt = waitForPrompt()) answer(prompt, "Remind me later");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !save().ratePrompt().prompt(); }, test::kHangMs));
  // The dialog starts again with PNG chosen and the last name as it was written.
  ASSERT_TRUE(openDialog("holiday.tiff"));
  EXPECT_EQ(save().getFileFormat(), "png");
}

TEST_F(PluginSave, CancelWritesAndAsksNothing) {
  QFileDialog* dialog = openDialog("Untitled.png");
  ASSERT_TRUE(dialog);
  dialog->reject();
  test::runEventLoopFor(400);
  EXPECT_TRUE(fs::is_empty(m_dir.path()));
  EXPECT_FALSE(save().ratePrompt().prompt());
  EXPECT_EQ(save().lastSaveName(), "Untitled.png");
}

TEST_F(PluginSave, BusyWorkerGetsAnAlertInsteadOfSaveOrCopy) {
  m_scribble.idle = false;
  QApplication::clipboard()->setText("before");
  struct Case {
    void (SavePanelController::*command)();
    const char* text;
  };
  for (const Case& c : {Case{&SavePanelController::onSave, "Processing, please wait..."},
                        Case{&SavePanelController::onCopyToClipboard, "Being matting, please wait..."}}) {
    SCOPED_TRACE(c.text);
    (save().*c.command)();
    QMessageBox* alert = save().alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->text().isEmpty());
    EXPECT_EQ(alert->informativeText(), c.text);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(save().saveDialog());
    alert->done(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !save().alert(); }, test::kHangMs));
  }
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_TRUE(fs::is_empty(m_dir.path()));
}

TEST_F(PluginSave, BeforeAPhotoSaveAndCopyDoNothing) {
  m_scribble.canvasScale = 0;
  QApplication::clipboard()->setText("before");
  save().onSave();
  save().onCopyToClipboard();
  EXPECT_FALSE(save().saveDialog());
  EXPECT_FALSE(save().alert());
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(PluginSave, CopyPutsTheCompositeOnTheClipboard) {
  save().onCopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(test::kPhotoWidth, test::kPhotoHeight));
}

TEST_F(PluginSave, AFailedWriteIsReportedAndNotFollowedByThePrompt) {
  // The name says jpg, the type PNG: the PNG's name is a folder, which no one can replace.
  fs::create_directory(m_dir / "out.png");
  QFileDialog* dialog = openDialog("Untitled.png");
  ASSERT_TRUE(dialog);
  nameField(dialog)->setText("out.jpg");
  QTest::keyClick(nameField(dialog), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return save().alert() != nullptr; }, test::kHangMs));
  QMessageBox* alert = save().alert();
  EXPECT_EQ(alert->text(), "Attention");
  EXPECT_TRUE(alert->informativeText().startsWith("The image could not be saved.\n"));
  EXPECT_GT(alert->informativeText().size(), QString("The image could not be saved.\n").size());
  EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
  test::runEventLoopFor(300);
  EXPECT_FALSE(save().ratePrompt().prompt());
  EXPECT_TRUE(fs::is_directory(m_dir / "out.png"));
  EXPECT_FALSE(fs::exists(m_dir / "out.jpg"));
}

// The disk fills while the photo is written over an older one. A full disk cannot be made without
// privileges: a file size limit stands for it, its signal ignored, so that writes past it fail
// with EFBIG ("File too large") as they fail with ENOSPC on a full disk.
struct FillingDisk {
  const char* name;
  const char* extension;
  double fits;  // the part of the new file there is room for
};

void PrintTo(const FillingDisk& row, std::ostream* out) { *out << row.name; }

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_saved{};
};

class PluginSaveOnAFillingDisk : public PluginSave, public ::testing::WithParamInterface<FillingDisk> {};

TEST_P(PluginSaveOnAFillingDisk, TheAlertSaysWhyAndTheOldFileStays) {
  const FillingDisk& row = GetParam();
  const std::string name = std::string("photo.") + row.extension;
  const fs::path aside = m_dir / "aside";
  fs::create_directory(aside);
  ASSERT_TRUE(m_view->saveImage(QString::fromStdString((aside / name).string())));
  const auto newSize = fs::file_size(aside / name);
  ASSERT_EQ(test::removeTree(aside), "");

  const fs::path path = m_dir / name;
  const std::string old(20000, 'o');
  std::ofstream(path, std::ios::binary) << old;
  {
    const FileSizeLimit limit(rlim_t(double(newSize) * row.fits));
    save().dealSaveImage(QString::fromStdString(path.string()));
  }

  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == old) << "the old file changed";
  // Nothing beside it either: the part written went with the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
  QMessageBox* alert = save().alert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), "Attention");
  EXPECT_EQ(alert->informativeText().toStdString(),
            "The image could not be saved.\n" + qt_error_string(EFBIG).toStdString());
  QTest::qWait(300);
  EXPECT_FALSE(save().ratePrompt().prompt());
}

// The JPEG and the TIFF are small: written through a buffer, they would meet the full disk only
// when the file is committed. The PNG meets it while it is written.
INSTANTIATE_TEST_SUITE_P(Saves, PluginSaveOnAFillingDisk,
                         ::testing::Values(FillingDisk{"JpgNothingFits", "jpg", 0.0},
                                           FillingDisk{"TiffHalfFits", "tiff", 0.5},
                                           FillingDisk{"PngHalfFits", "png", 0.5}),
                         [](const ::testing::TestParamInfo<FillingDisk>& info) { return std::string(info.param.name); });

TEST_F(PluginSave, RatePromptAnswers) {
  test::TempDir bundleRoot;
  std::ofstream(bundleRoot / "ratingurl.txt") << "https://rating.test/page\n";
  bundle::setResourceRoot(bundleRoot.path());
  test::UrlRecorder browser;
  struct Case {
    const char* button;
    bool stored;       // the answer holds for this version
    bool opensStore;
  };
  const Case cases[] = {{"Remind me later", false, false}, {"No,thanks", true, false}, {"Rate it now", true, true}};
  int saves = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    QSettings().remove(RateAppPrompt::settingsKey());
    const QString name = QString("photo%1.png").arg(++saves);
    ASSERT_TRUE(saveAs(name, kPng, m_dir / name.toStdString() / name.toStdString()));
    QMessageBox* prompt = waitForPrompt();
    ASSERT_TRUE(prompt);
    const QString app = QCoreApplication::applicationName();
    EXPECT_EQ(prompt->text(), QString("Like %1?").arg(app));
    EXPECT_EQ(prompt->informativeText(),
              QString("If you enjoy using %1, would you mind taking a moment to rate it? Thanks for your support!").arg(app));
    const qsizetype opened = browser.opened().size();
    answer(prompt, c.button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !save().ratePrompt().prompt(); }, test::kHangMs));
    EXPECT_EQ(QSettings().value(RateAppPrompt::settingsKey(), false).toBool(), c.stored);
    EXPECT_EQ(browser.opened().size() - opened, c.opensStore ? 1 : 0);
    // The next save asks again only when nothing was stored.
    const QString next = QString("photo%1.png").arg(++saves);
    ASSERT_TRUE(saveAs(next, kPng, m_dir / next.toStdString() / next.toStdString()));
    QMessageBox* again = waitForPrompt();
    EXPECT_EQ(again != nullptr, !c.stored);
    if (again) {
      answer(again, "Remind me later");
      EXPECT_TRUE(QTest::qWaitFor([&] { return !save().ratePrompt().prompt(); }, test::kHangMs));
    }
  }
  bundle::setResourceRoot({});
}

TEST_F(PluginSave, TheRateKeyNamesTheApplicationAndItsVersion) {
  const QString name = QCoreApplication::applicationName(), version = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationName("Tamlivo");
  QCoreApplication::setApplicationVersion("2.5");
  EXPECT_EQ(RateAppPrompt::settingsKey(), "haveRateTamlivo2.5");
  QCoreApplication::setApplicationName(name);
  QCoreApplication::setApplicationVersion(version);
}

}  // namespace

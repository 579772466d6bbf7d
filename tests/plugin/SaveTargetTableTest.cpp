// Which file a save writes, and whether it asks first: the photo's Save, where the chosen type
// decides the extension whatever the name typed says, and the painting's Save and Save As, which
// add ".skdb". The dialogs are driven as a user drives them, with the replace question on; the
// test answers it. A declined question keeps the dialog open and writes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LaunchedShell.h"
#include "RateAppPrompt.h"
#include "ResultViewFixture.h"
#include "SaveDialogInput.h"
#include "SavePanelController.h"
#include "ShowImageView.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

namespace fs = std::filesystem;

enum class Road { PhotoSave, PaintingSave, PaintingSaveAs };
enum Type { kPng = 0, kJpeg = 1, kTiff = 3 };

struct SaveTargetRow {
  const char* name;
  Road road;
  std::vector<std::string> existing;  // files in the folder before, each holding its own name
  const char* typed;
  Type type;             // the photo dialog's chosen type
  const char* asked;     // the file the replace question names; "" when none is asked
  bool replace;          // the answer to it
  const char* written;   // "" when nothing is
};

void PrintTo(const SaveTargetRow& row, std::ostream* os) { *os << row.name; }

// The leading bytes of each kind of file written, in hex.
std::string signatureFor(const SaveTargetRow& row) {
  if (row.road != Road::PhotoSave) return "53514c69";  // "SQLi"te
  switch (row.type) {
    case kJpeg: return "ffd8ff";
    case kTiff: return "49492a00";
    default: return "89504e47";
  }
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string hexHead(const fs::path& path, std::size_t bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : contents(path).substr(0, bytes)) hex += {kDigits[c >> 4], kDigits[c & 15]};
  return hex;
}

class SaveTargetTable : public testing::TestWithParam<SaveTargetRow> {
 protected:
  void SetUp() override {
    QSettings().remove(RateAppPrompt::settingsKey());
    if (photo()) {
      m_window = std::make_unique<QWidget>();
      m_window->resize(800, 600);
      auto* view = new ShowImageView(m_window.get());
      view->setGeometry(400, 0, 200, 150);
      view->setScribbleLink(&m_scribble);
      view->setImageSize(test::kPhotoWidth, test::kPhotoHeight);
      view->setImage(test::makeCutOut());
      view->setBGImage(test::makePhoto());
      m_save = std::make_unique<SavePanelController>(m_window.get(), view);
      m_window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), test::kHangMs));
    } else {
      m_shell = std::make_unique<test::LaunchedShell>();
      ASSERT_TRUE(m_shell->launched());
    }
  }
  void TearDown() override {
    if (QFileDialog* dialog = shownDialog()) dialog->reject();
    if (m_save) {
      if (QMessageBox* box = m_save->ratePrompt().prompt()) box->done(0);
      if (QMessageBox* box = m_save->alert()) box->done(0);
    }
    if (m_shell && m_shell->controller().rateAlert()) m_shell->controller().rateAlert()->close();
    QSettings().remove(RateAppPrompt::settingsKey());
  }

  bool photo() const { return GetParam().road == Road::PhotoSave; }

  QFileDialog* shownDialog() const { return m_save ? m_save->saveDialog() : m_shell->controller().panel(); }

  QFileDialog* openDialog() {
    if (m_save) {
      m_save->onSave();
    } else {
      const char* item = GetParam().road == Road::PaintingSave ? "Save Painting" : "Save Painting As...";
      test::findAction(m_shell->window(), item)->trigger();
    }
    QFileDialog* dialog = shownDialog();
    return dialog && QTest::qWaitForWindowExposed(dialog, test::kHangMs) ? dialog : nullptr;
  }

  // Return in the name field; every replace question meanwhile is answered as the row says.
  QStringList pressReturn(QFileDialog* dialog) {
    QStringList questions;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->text().contains("already exists")) return;
      questions << box->text();
      box->button(GetParam().replace ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    answerer.start(20);
    QTest::keyClick(test::nameField(dialog), Qt::Key_Return);
    return questions;
  }

  fs::path folder() const { return m_dir.path(); }

  std::unique_ptr<QWidget> m_window;
  test::RecordingScribble m_scribble;
  std::unique_ptr<SavePanelController> m_save;
  std::unique_ptr<test::LaunchedShell> m_shell;
  test::TempDir m_dir;
};

TEST_P(SaveTargetTable, WritesTheFileItAskedAbout) {
  const SaveTargetRow& row = GetParam();
  for (const std::string& name : row.existing) std::ofstream(folder() / name) << name;

  QFileDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  test::showFolder(dialog, QString::fromStdString(folder().string()));
  if (photo() && row.type != kPng) test::chooseType(dialog, row.type);
  dialog->selectFile(row.typed);
  test::nameField(dialog)->setText(row.typed);
  QSignalSpy accepted(dialog, &QDialog::accepted);

  const QStringList questions = pressReturn(dialog);

  const std::string asked = row.asked;
  if (asked.empty()) {
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
  } else {
    EXPECT_EQ(questions.join('|').toStdString(), asked + " already exists.\nDo you want to replace it?");
  }
  const std::string written = row.written;
  if (written.empty()) {
    // Declined: the dialog stays for another name, and nothing was handed on to write.
    EXPECT_EQ(shownDialog(), dialog);
    EXPECT_EQ(accepted.count(), 0);
  } else {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hexHead(folder() / written, 4).starts_with(signatureFor(row)); }, test::kHangMs))
        << written << " holds " << hexHead(folder() / written, 4);
  }
  // Every other file is as it was, and none came beside them.
  std::set<std::string> expected(row.existing.begin(), row.existing.end()), found;
  if (!written.empty()) expected.insert(written);
  for (const auto& entry : fs::directory_iterator(folder())) found.insert(entry.path().filename().string());
  EXPECT_EQ(found, expected);
  for (const std::string& name : row.existing) {
    if (name != written) {
      EXPECT_TRUE(contents(folder() / name) == name) << name << " was changed";
    }
  }

  if (written.empty() && row.road == Road::PaintingSaveAs) {
    // Cancelling Save As still brings the rate prompt, as it did.
    dialog->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_shell->controller().rateAlert() != nullptr; }, test::kHangMs));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Photo, SaveTargetTable,
    testing::Values(
        SaveTargetRow{"Jp2NameWithPngOverPngDeclined", Road::PhotoSave, {"keep.png"}, "keep.jp2", kPng, "keep.png", false, ""},
        SaveTargetRow{"TifNameWithPngOverPngReplaced", Road::PhotoSave, {"keep.png"}, "keep.tif", kPng, "keep.png", true, "keep.png"},
        SaveTargetRow{"JpegNameWithJpegOverJpgDeclined", Road::PhotoSave, {"keep.jpg"}, "keep.jpeg", kJpeg, "keep.jpg", false, ""},
        SaveTargetRow{"TifNameWithTiffOverTiffDeclined", Road::PhotoSave, {"holiday.tiff"}, "holiday.tif", kTiff, "holiday.tiff", false, ""},
        SaveTargetRow{"PngNameWithJpegOverJpgReplaced", Road::PhotoSave, {"Untitled.jpg"}, "Untitled.png", kJpeg, "Untitled.jpg", true, "Untitled.jpg"},
        SaveTargetRow{"TypedFileExistsButThePngIsWritten", Road::PhotoSave, {"keep.jp2"}, "keep.jp2", kPng, "", false, "keep.png"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Painting, SaveTargetTable,
    testing::Values(
        SaveTargetRow{"SaveOverPhotoSkdbDeclined", Road::PaintingSave, {"photo.skdb"}, "photo", kPng, "photo.skdb", false, ""},
        SaveTargetRow{"SaveAsOverPhotoSkdbDeclined", Road::PaintingSaveAs, {"photo.skdb"}, "photo", kPng, "photo.skdb", false, ""},
        SaveTargetRow{"SaveAsOverPhotoSkdbReplaced", Road::PaintingSaveAs, {"photo.skdb"}, "photo", kPng, "photo.skdb", true, "photo.skdb"},
        SaveTargetRow{"DottedNameOverItsSkdbDeclined", Road::PaintingSave, {"photo.v2.skdb"}, "photo.v2", kPng, "photo.v2.skdb", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

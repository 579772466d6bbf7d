// A photo whose name is not UTF-8 (byte 0xE9, an "é" written in Latin-1) opens by its bytes, in
// the real program's window, through every way a name reaches the plug-in: the command line, a
// later start's hand-over, a drop and the Open dialog. Qt shows such a name with U+FFFD, which
// names no file; where a name cannot be opened, the "Attention" alert says so.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "HeldToFileModes.h"
#include "ImageEncoder.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "PluginInWindow.h"
#include "ScribbleView.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 200, kH = 150;

enum class Way { CommandLine, HandOver, Drop, OpenDialog };

struct Row {
  const char* name;
  Way way;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class PhotoNames : public testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    setTamlivoIdentity();
    QSettings().setValue("hideHelpWindow", true);
  }
  void TearDown() override {
    if (main && main->alert()) main->alert()->done(0);
    shell.reset();
  }

  // "café.png" with the é as the one byte 0xE9, holding a sound photo; written by its bytes, since
  // its name as Qt text would name another file.
  QByteArray writePhoto() {
    const QByteArray path = QByteArray::fromStdString(dir.path().string()) + "/caf\xE9.png";
    imageio::Image image{kW, kH, std::vector<std::uint8_t>(std::size_t(kW) * kH * 4, 200)};
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imageio::encodeImage(image, "png", png));
    std::FILE* out = std::fopen(path.constData(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
      std::fwrite(png.data(), 1, png.size(), out);
      std::fclose(out);
    }
    return path;
  }

  void launch(const QByteArrayList& files = {}) {
    shell = std::make_unique<test::LaunchedShell>(test::LaunchedShell::FileBytes{files}, ImageMatting_GetModule);
    ASSERT_TRUE(shell->launched());
    main = waitForPluginInWindow(*shell);
    ASSERT_NE(main, nullptr);
  }

  // Chooses a name in the Open dialog as it shows it, and opens it.
  void chooseInOpenDialog(const QString& shownPath) {
    QFileDialog* dialog = showOpenDialog(*main);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(shownPath);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClick(name, Qt::Key_Return);
  }

  const ScribbleEngine& engine() const { return main->scribbleView()->engine(); }

  test::TempDir dir;
  std::unique_ptr<test::LaunchedShell> shell;
  ImageMattingView* main = nullptr;
};

TEST_P(PhotoNames, APhotoWhoseNameIsNotUtf8OpensByItsBytes) {
  const QByteArray path = writePhoto();
  switch (GetParam().way) {
    case Way::CommandLine:
      ASSERT_NO_FATAL_FAILURE(launch({path}));
      break;
    case Way::HandOver: {
      ASSERT_NO_FATAL_FAILURE(launch());
      auto later = test::startTamlivoProcessWithBytes({path});
      ASSERT_TRUE(QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, test::kHangMs));
      EXPECT_EQ(later->exitCode(), 0);
      break;
    }
    case Way::Drop: {
      ASSERT_NO_FATAL_FAILURE(launch());
      QMimeData data;
      data.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
      dropOnToolColumn(*main, data);
      break;
    }
    case Way::OpenDialog:
      ASSERT_NO_FATAL_FAILURE(launch());
      ASSERT_NO_FATAL_FAILURE(chooseInOpenDialog(QFile::decodeName(path)));
      break;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine().photo().width == kW || main->alert(); }, test::kHangMs));
  EXPECT_EQ(main->alert(), nullptr);
  EXPECT_EQ(engine().photo().path, path.toStdString());
  EXPECT_EQ(engine().photo().height, kH);
}

INSTANTIATE_TEST_SUITE_P(Ways, PhotoNames,
                         testing::Values(Row{"CommandLine", Way::CommandLine}, Row{"HandOver", Way::HandOver},
                                         Row{"Drop", Way::Drop}, Row{"OpenDialog", Way::OpenDialog}),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The dialog listed the photo, which went before it was opened: its name as the dialog shows it.
TEST_F(PhotoNames, ANameTheOpenDialogCannotOpenIsSaidSo) {
  const QByteArray path = writePhoto();
  ASSERT_NO_FATAL_FAILURE(launch());
  const QString shown = QFile::decodeName(path);
  ASSERT_TRUE(fs::remove(path.toStdString()));
  ASSERT_NO_FATAL_FAILURE(chooseInOpenDialog(shown));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() != nullptr; }, test::kHangMs));
  EXPECT_EQ(main->alert()->text(), "Attention");
  EXPECT_EQ(main->alert()->informativeText().toStdString(),
            "\u201Ccaf\uFFFD.png\u201D could not be opened: No such file or directory.");
  EXPECT_TRUE(engine().photo().path.empty());
}

// The alert names the file as the dialogs and file managers show it.
TEST_F(PhotoNames, AnUnreadablePhotoIsNamedAsItsNameShows) {
  const QByteArray path = writePhoto();
  ASSERT_EQ(::chmod(path.constData(), 0), 0);
  ASSERT_NO_FATAL_FAILURE(launch());
  const test::HeldToFileModes asAUser;
  WindowNotificationCenter::shared().post("openImage", QVariant::fromValue(QByteArrayList{path}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() != nullptr; }, test::kHangMs));
  EXPECT_EQ(main->alert()->informativeText().toStdString(),
            "\u201Ccaf\uFFFD.png\u201D could not be opened: Permission denied.");
}

}  // namespace

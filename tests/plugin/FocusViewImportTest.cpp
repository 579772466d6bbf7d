// What the scribble view adds to the engine's import and presets: the real working folder in the
// private temporary folder, the notifications it observes, and its timers.
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ContourImageView.h"
#include "CutFixture.h"
#include "PathHelpers.h"
#include "ScribbleViewFixture.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

namespace focustest {
namespace {

class FocusImport : public ScribbleViewTest {};

TEST_F(FocusImport, ALargePhotoIsCopiedIntoThePrivateFolderWhichTheViewRemovesAlone) {
  const auto photo = dir / "big.jpg";
  writePhoto(photo, test::makeCutFixture(3000, 2000).image, "jpg");
  ASSERT_EQ(view->importImage(QByteArray::fromStdString(photo.string())), 0);
  const std::filesystem::path privateTemp = getTemporaryDirectory();
  const std::filesystem::path folder = privateTemp / "PhotoImage_Resize";
  EXPECT_EQ(view->getImageFilePath().toStdString(), (folder / "big.jpg").string());
  struct stat st = {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ifstream copy(folder / "big.jpg", std::ios::binary);
  char signature[8] = {};
  copy.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_EQ(view->engine().photo().width, 1472);
  EXPECT_EQ(view->engine().photo().height, 981);
  ASSERT_TRUE(settle());

  const auto neighbour = privateTemp / "neighbour.txt";
  std::ofstream(neighbour) << "kept";
  view->releaseData();
  content.reset();
  view = nullptr;
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(neighbour)) << "only the working folder goes";
  std::filesystem::remove(neighbour);
}

// The outlines over the photo are the current photo's: a photo that cannot be read hides nothing.
TEST_F(FocusImport, AFailedImportKeepsTheOutlinesShowing) {
  importCutPhoto(320, 240);
  view->setBlurMode(2);
  auto outlines = std::make_shared<FocusImage>();
  outlines->width = 320;
  outlines->height = 240;
  outlines->pixels.assign(std::size_t(320) * 240 * 4, 255);
  view->setContourImage(outlines);
  const QPoint inside(view->width() / 2, view->height() / 2);
  QEnterEvent enter(inside, inside, view->mapToGlobal(inside));
  QApplication::sendEvent(view, &enter);
  ASSERT_TRUE(view->contourImageView()->isVisible());

  std::ofstream(dir / "empty.jpg", std::ios::binary).close();
  EXPECT_EQ(view->importImage(QByteArray::fromStdString((dir / "empty.jpg").string())), -1);
  EXPECT_TRUE(view->contourImageView()->isVisible());
  EXPECT_EQ(view->contourImageView()->image(), SharedFocusImage(outlines));
}

class FocusPresets : public ScribbleViewTest {};

// The main view's steps after an import: cut-out mode, the foreground tool, the current type again,
// then "changeTrimap". The cut takes a newer number than the preset's deferred regions, which are
// dropped.
TEST_F(FocusPresets, OpenImageStepsRunTheWholeCutChainAndNoDeferredRegions) {
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return WindowNotificationCenter::shared().hasObservers("changeTrimap"); }, test::kHangMs));
  const auto path = dir / "photo.png";
  writePhoto(path, test::makeCutFixture(640, 480).image, "png");
  ASSERT_EQ(view->importImage(QByteArray::fromStdString(path.string())), 0);
  EXPECT_EQ(result.blurTypeShown, 1);
  view->setBlurMode(1);
  view->setPaintStatus(1);
  view->changeColor(0x0000FF);
  view->changeBrush("pen_1.bru");
  view->setBlurType(view->getBlurType());
  WindowNotificationCenter::shared().post("changeTrimap");
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{kCutOutOneCutScribble, kCutOutWatershedSmall, kCutOutBlurSmall,
                                                  kCutOutMattingWithMask, kCutOutWatershed, kCutOutBlur}));
  // Type 1's stroke across the middle of the level layer, which stays hidden in cut-out mode.
  EXPECT_EQ(pixel(view->engine().photo().levelLayerID, 320, 240), (std::array<int, 4>{0, 53, 111, 255}));
  EXPECT_EQ(Doc_Layer_GetActive(doc), view->engine().photo().scribbleLayerID);
}

}  // namespace
}  // namespace focustest

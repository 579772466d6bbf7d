// The user's road through the focus plug-in in the real window, the program built as main builds
// it: the tutorial, File > Open through the dialog, scribbles and their cut-out, blur levels and
// the blurred background with the sharpened subject, Save with the rate prompt, the saved file
// read back and opened again, Copy, what the result pane shows, and closing.
//
// Points are pixels of the imported photo (1600 x 1200 scaled to 1472 x 1104).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "DocumentGlScope.h"
#include "ForegroundFilters.h"
#include "HelpWindow.h"
#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "PhotoResizeFolder.h"
#include "PluginInWindow.h"
#include "RateAppPrompt.h"
#include "RgbaImage.h"
#include "SavePanelController.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "WorkerIdle.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

// Before the QApplication: the web view's sandbox refuses to start as root.
const bool kSandboxOff = [] {
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  return true;
}();

constexpr int kW = 1472, kH = 1104;
constexpr double kScale = 1472.0 / 1600.0;
const QPoint kDiscCentre(736, 552);
constexpr int kLeftStrokeX = 100, kRightStrokeX = 1372, kStrokeMidY = 720;

// 8-pixel checks with noise, a bright sky band over the top quarter, a striped disc of radius
// 300 at the centre; 1600 x 1200 as a JPEG.
void writeRoadPhoto(const fs::path& path) {
  imageio::Image image{1600, 1200, std::vector<std::uint8_t>(1600 * 1200 * 4)};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> noise(-18, 18);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) {
      int rgb[3];
      const double d = std::hypot(x - 800.0, y - 600.0);
      if (d < 300) {
        // Stripes 40 pixels wide, the centre in the middle of one.
        const bool stripe = ((y + 20) / 40) % 2 == 0;
        rgb[0] = stripe ? 210 : 60, rgb[1] = stripe ? 50 : 60, rgb[2] = stripe ? 50 : 190;
      } else if (y < 300) {
        rgb[0] = 236, rgb[1] = 240, rgb[2] = 250;
      } else {
        const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        rgb[0] = dark ? 50 : 150, rgb[1] = dark ? 90 : 120, rgb[2] = dark ? 50 : 70;
      }
      std::uint8_t* p = &image.rgba[(std::size_t(y) * 1600 + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(rgb[c] + noise(random), 0, 255));
      p[3] = 255;
    }
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(imageio::encodeImage(image, "jpg", bytes));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture's pixel as straight RGBA bytes, whatever it holds.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight (opaque pictures: premultiplied is the same)
  const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

Pixels pixelsOf(const QImage& image) {
  const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
  Pixels out{straight.width(), straight.height(), {}};
  for (int y = 0; y < straight.height(); ++y)
    out.rgba.insert(out.rgba.end(), straight.constScanLine(y), straight.constScanLine(y) + std::size_t(straight.width()) * 4);
  return out;
}

Pixels pixelsOf(const FocusImage& image) { return {image.width, image.height, image.pixels}; }

// Mean |p - mean of its 3 x 3| over the colour values of a 64 x 64 patch centred at (cx, cy): how
// much fine detail is left.
double detail(const Pixels& p, int cx, int cy) {
  double sum = 0;
  int count = 0;
  for (int y = cy - 32; y < cy + 32; ++y)
    for (int x = cx - 32; x < cx + 32; ++x)
      for (int c = 0; c < 3; ++c) {
        double mean = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) mean += p.at(x + dx, y + dy)[c];
        sum += std::abs(p.at(x, y)[c] - mean / 9);
        ++count;
      }
  return sum / count;
}

// Mean colour of a (2r+1)-square at (cx, cy).
std::array<double, 3> meanColour(const Pixels& p, int cx, int cy, int r) {
  std::array<double, 3> mean{};
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      for (int c = 0; c < 3; ++c) mean[c] += p.at(x, y)[c];
  for (double& m : mean) m /= double((2 * r + 1) * (2 * r + 1));
  return mean;
}

class PluginRoad : public testing::Test {
 protected:
  PluginRoad() {
    QCoreApplication::setApplicationName(QStringLiteral("Tamlivo"));
    QSettings().remove(QLatin1String(HelpWindow::kHideKey));
  }

  QPoint at(double px, double py) const { return scribblePointOverPhoto(*main, px, py); }

  void stroke(const std::vector<QPoint>& photoPoints) {
    ScribbleView* view = main->scribbleView();
    QTest::mousePress(view, Qt::LeftButton, {}, at(photoPoints.front().x(), photoPoints.front().y()));
    for (std::size_t i = 1; i < photoPoints.size(); ++i) {
      QTest::qWait(5);
      QTest::mouseMove(view, at(photoPoints[i].x(), photoPoints[i].y()));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(photoPoints.back().x(), photoPoints.back().y()));
  }

  static std::vector<QPoint> line(QPoint from, QPoint to, int steps = 24) {
    std::vector<QPoint> points;
    for (int i = 0; i <= steps; ++i) points.push_back(from + (to - from) * i / steps);
    return points;
  }

  bool idle() { return waitUntilWorkerIdle(main->scribbleView()); }

  void press(int tag) {
    QAbstractButton* button = main->button(tag);
    ASSERT_NE(button, nullptr) << tag;
    button->click();
  }

  // Types the path into the dialog's name field and presses Return, as a user does.
  static void chooseInOpenDialog(QFileDialog* dialog, const fs::path& path) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path.string()));
    QTest::keyClick(name, Qt::Key_Return);
  }

  QAction* pluginAction(const QString& text) const {
    for (QAction* action : main->menuActions())
      if (action->text() == text) return action;
    return nullptr;
  }

  test::TempDir dir;
  ImageMattingView* main = nullptr;
};

TEST_F(PluginRoad, TheUsersRoadInTheRealWindow) {
  const fs::path photoPath = dir / "road-photo.jpg";
  writeRoadPhoto(photoPath);
  auto shell = std::make_unique<test::LaunchedShell>(QStringList{}, ImageMatting_GetModule);
  ASSERT_TRUE(shell->launched());

  // ---- start: the tutorial, "don't show" ticked, closed ----
  HelpWindow* help = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (help = findWidget<HelpWindow>()) && help->isVisible(); }, test::kHangMs));
  help->checkButton()->click();
  help->closeButton()->click();
  EXPECT_TRUE(QSettings().value(QLatin1String(HelpWindow::kHideKey)).toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, test::kHangMs));

  main = findWidget<ImageMattingView>();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->scribbleView(), nullptr);
  ShowImageView* result = main->showImageView();
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->blurSide(), nullptr);

  // ---- File > Open... through the dialog ----
  QAction* open = pluginAction("Open...");
  ASSERT_NE(open, nullptr);
  open->trigger();
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (dialog = findWidget<QFileDialog>()) && dialog->isVisible(); }, test::kHangMs));
  chooseInOpenDialog(dialog, photoPath);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main->infoLabel()->text() == "Importing the image..."; }, test::kHangMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->scribbleView()->engine().photo().width == kW; }, 60000));
  const ScribbleEngine::Photo photo = main->scribbleView()->engine().photo();
  EXPECT_EQ(photo.height, kH);
  auto* doc = static_cast<CANVAS_HANDLE>(main->skContext());
  {
    DocumentGlScope scope;
    ASSERT_EQ(Doc_Layer_GetCount(doc), 4);
    EXPECT_FALSE(Doc_Layer_IsVisible(doc, Doc_Layer_GetIDByOrder(doc, 0)));  // the hidden bottom layer
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, photo.imageLayerID, &x, &y, &w, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(Doc_Layer_GetAlpha(doc, photo.scribbleLayerID), 200);
    EXPECT_EQ(Doc_Layer_GetAlpha(doc, photo.levelLayerID), 200);
  }
  ASSERT_TRUE(idle());
  const SharedFocusImage imported = result->photo();
  ASSERT_TRUE(imported);
  const Pixels photoPixels = pixelsOf(*imported);

  // ---- scribbles: the disc foreground, the sky above it background ----
  press(101);
  press(201);
  stroke(line({600, 420}, {880, 690}));  // across the stripes
  ASSERT_TRUE(idle());
  press(202);
  stroke(line({320, 230}, {1150, 230}));
  ASSERT_TRUE(idle());
  const SharedFocusImage cut = result->cutOut();
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->width, kW);
  const auto alphaAt = [&](int x, int y) { return int(cut->pixels[(std::size_t(y) * kW + x) * 4 + 3]); };
  EXPECT_GE(alphaAt(kDiscCentre.x(), kDiscCentre.y()), 230);
  EXPECT_LE(alphaAt(300, 250), 25);
  EXPECT_EQ(alphaAt(50, 50), 0);

  // ---- blur levels: 302 near the left edge, 306 near the right, below the sky ----
  press(102);
  press(302);
  stroke(line({kLeftStrokeX, 420}, {kLeftStrokeX, 1020}));
  ASSERT_TRUE(idle());
  press(306);
  stroke(line({kRightStrokeX, 420}, {kRightStrokeX, 1020}));
  ASSERT_TRUE(idle());
  const Pixels background = pixelsOf(result->displayedBackground());
  ASSERT_EQ(background.width, kW);
  const double rightKept = detail(background, kRightStrokeX, kStrokeMidY) / detail(photoPixels, kRightStrokeX, kStrokeMidY);
  const double leftKept = detail(background, kLeftStrokeX, kStrokeMidY) / detail(photoPixels, kLeftStrokeX, kStrokeMidY);
  EXPECT_LE(rightKept, 0.30);
  EXPECT_LT(leftKept, 0.90);
  const Pixels composite = pixelsOf(result->composite());
  ASSERT_EQ(composite.width, kW);
  const auto sharpened = ApplyForegroundFilter(
      fx::RgbaImage::wrap(imported->pixels.data(), kW, kH, imported->rowBytes(), imported), 0, {});
  ASSERT_TRUE(sharpened);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(composite.at(kDiscCentre.x(), kDiscCentre.y())[c], sharpened->row(kDiscCentre.y())[kDiscCentre.x() * 4 + c], 3) << c;

  // ---- File > Save... as "road", PNG; the rate prompt, "No,thanks" ----
  QAction* save = pluginAction("Save...");
  ASSERT_NE(save, nullptr);
  save->trigger();
  QFileDialog* saveDialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (saveDialog = main->savePanel()->saveDialog()) && saveDialog->isVisible(); }, test::kHangMs));
  saveDialog->setDirectory(QString::fromStdString(dir.path().string()));
  auto* name = saveDialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText("road");
  QTest::keyClick(name, Qt::Key_Return);
  const fs::path saved = dir / "road.png";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return fs::exists(saved) && main->savePanel()->ratePrompt().prompt(); }, test::kHangMs));
  EXPECT_EQ(main->savePanel()->alert(), nullptr);
  QMessageBox* prompt = main->savePanel()->ratePrompt().prompt();
  EXPECT_EQ(prompt->text(), "Like Tamlivo?");
  for (QAbstractButton* b : prompt->buttons())
    if (b->text() == "No,thanks") b->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->savePanel()->ratePrompt().prompt(); }, test::kHangMs));

  // ---- the saved file: the composite byte for byte, its blur and sharpness ----
  imageio::Image reread;
  ASSERT_TRUE(imageio::readImage(saved.string(), reread));
  ASSERT_EQ(reread.width, kW);
  ASSERT_EQ(reread.height, kH);
  EXPECT_TRUE(reread.rgba == composite.rgba);
  const Pixels file{reread.width, reread.height, reread.rgba};
  EXPECT_LE(detail(file, kRightStrokeX, kStrokeMidY) / detail(photoPixels, kRightStrokeX, kStrokeMidY), 0.30);
  EXPECT_LT(detail(file, kLeftStrokeX, kStrokeMidY) / detail(photoPixels, kLeftStrokeX, kStrokeMidY), 0.90);

  // ---- Edit > Copy to Clipboard; the result pane as the user sees it ----
  QAction* copy = pluginAction("Copy to Clipboard");
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::clipboard()->image().isNull(); }, test::kHangMs));
  EXPECT_TRUE(pixelsOf(QApplication::clipboard()->image()).rgba == composite.rgba);
  result->repaint();
  const Pixels screen = pixelsOf(result->grab().toImage());
  const QRectF rect = result->imageRectQt();
  const double ratio = screen.width / double(result->width());  // device pixels a point
  const auto onScreen = [&](QPoint p) {
    return QPoint(int((rect.x() + (p.x() + 0.5) * rect.width() / kW) * ratio),
                  int((rect.y() + (p.y() + 0.5) * rect.height() / kH) * ratio));
  };
  // The photo pixel under a screen pixel's edge.
  const auto photoX = [&](int sx) { return int(std::lround((sx / ratio - rect.x()) * kW / rect.width())); };
  const auto photoY = [&](int sy) { return int(std::lround((sy / ratio - rect.y()) * kH / rect.height())); };
  for (QPoint probe : {kDiscCentre, QPoint(kRightStrokeX, kStrokeMidY)}) {
    const QPoint s = onScreen(probe);
    const auto shown = meanColour(screen, s.x(), s.y(), 2);
    // The composite over the photo area the 5 x 5 probe covers.
    std::array<double, 3> expected{};
    const int x0 = photoX(s.x() - 2), x1 = photoX(s.x() + 3), y0 = photoY(s.y() - 2), y1 = photoY(s.y() + 3);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 3; ++c) expected[c] += composite.at(x, y)[c] / double((x1 - x0) * (y1 - y0));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], expected[c], 6) << probe.x() << "," << probe.y() << " " << c;
  }

  // ---- reopen road.png through File > Open: its image layer holds its pixels ----
  ASSERT_TRUE(idle());
  open->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (dialog = findWidget<QFileDialog>()) && dialog->isVisible() && dialog != saveDialog; },
      test::kHangMs));
  chooseInOpenDialog(dialog, saved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->scribbleView()->engine().photo().path != photo.path; }, 60000));
  ASSERT_TRUE(idle());
  {
    DocumentGlScope scope;
    const int layer = main->scribbleView()->engine().photo().imageLayerID;
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, layer, &x, &y, &w, &h);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    // Layer space: the image layer's own origin is its offset.
    int offsetX = 0, offsetY = 0;
    Doc_Layer_GetOffset(doc, layer, &offsetX, &offsetY);
    Doc_Layer_CopyToContinuousMemory(doc, layer, x - offsetX, y - offsetY, w, h, rgba.data());
    std::size_t differing = 0;
    for (int row = 0; row < h; ++row)  // bottom row first
      differing += std::memcmp(&rgba[std::size_t(h - 1 - row) * w * 4], file.at(0, row), std::size_t(w) * 4) != 0;
    EXPECT_EQ(differing, 0u);
  }

  // ---- closing: quick, the worker joined, the private temporary folder gone ----
  const fs::path resizeFolder = photoResizeFolder();
  ASSERT_FALSE(resizeFolder.empty());
  ASSERT_TRUE(fs::exists(resizeFolder));
  const fs::path privateTemp = resizeFolder.parent_path();
  // Quick in CPU time, which a busy machine does not stretch; the wall clock bounds only a hang.
  const auto closingCpu = test::processCpuTime();
  QElapsedTimer closing;
  closing.start();
  shell->window()->close();
  shell.reset();
  EXPECT_LT(test::processCpuTime() - closingCpu, std::chrono::seconds(5));
  EXPECT_LT(closing.elapsed(), test::kHangMs);
  EXPECT_FALSE(fs::exists(privateTemp));
}

}  // namespace

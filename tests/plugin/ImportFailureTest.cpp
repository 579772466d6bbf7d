// A photo that cannot be imported, in the real program's window: File > Open of a name typed into
// the dialog, a drop, or a paste, answered by the "Attention" alert, which names the reason where
// the user can act on it (the system's error, the picture's size against the largest that can be
// opened) and otherwise calls the picture damaged. The photo being worked on stays as it was and
// working (its layers, the active one, scribbles and blur levels, history, cut-out, blurred
// background, outlines and matting objects); with no photo, the empty state stays, its help panels
// shown again.
// Some pictures are sound and fail later, after they were decoded: the document refuses a layer
// or the full-size matting object cannot load them. The document's image and paint layer imports
// and the matting object's full-size load are wrapped at link time for those.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "BgrPicture.h"
#include "CIEAGLView.h"
#include "CutFixture.h"
#include "Database.h"
#include "DocHandleRegistry.h"
#include "DocumentGlScope.h"
#include "EventLoopWaits.h"
#include "HeldToFileModes.h"
#include "HostilePictures.h"
#include "ImageFixtures.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "PaintCanvas.h"
#include "PluginInWindow.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"
#include "WorkerIdle.h"
#include "docapi.h"
#include "sharedmatting.h"

namespace fs = std::filesystem;

namespace {

// Where a sound picture fails: in the decoder (it crashes, as a codec's fault would end it, or is
// killed from outside, as the system's out-of-memory killer would end it), or after its decode.
enum class Seam {
  None,
  DecoderCrashes,
  DecoderKilled,
  DocumentRefusesImage,
  DocumentRefusesScribbleLayer,
  FullSizeLoadFails
};
std::atomic<Seam> g_seam = Seam::None;
std::atomic<int> g_paintLayersAdded = 0;

// The processes whose parent is parent, by their pids.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& process : fs::directory_iterator("/proc")) {
    std::ifstream stat(process.path() / "stat");
    std::string pid, name, state;
    pid_t of = 0;
    if (stat >> pid >> name >> state >> of && of == parent) children.push_back(std::stoi(pid));
  }
  return children;
}

// Ends every decoder the helper starts, with SIGTERM, until it is told to stop.
class DecoderKiller {
 public:
  DecoderKiller()
      : m_thread([this] {
          while (!m_stop) {
            for (const pid_t helper : childrenOf(::getpid())) {
              std::ifstream name(fs::path("/proc") / std::to_string(helper) / "comm");
              std::string command;
              if (!(name >> command) || command != "tamlivo-decode") continue;
              for (const pid_t decoder : childrenOf(helper)) ::kill(decoder, SIGTERM);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~DecoderKiller() {
    m_stop = true;
    m_thread.join();
  }
  DecoderKiller(const DecoderKiller&) = delete;
  DecoderKiller& operator=(const DecoderKiller&) = delete;

 private:
  std::atomic<bool> m_stop = false;
  std::thread m_thread;
};

// A seam armed for the time of one import.
struct ArmedSeam {
  explicit ArmedSeam(Seam seam) {
    g_paintLayersAdded = 0;
    g_seam = seam;
    if (seam == Seam::DecoderCrashes) setenv("TAMLIVO_DECODER_TEST_LIMITS", "abort", 1);
    if (seam == Seam::DecoderKilled) killer.emplace();
  }
  ~ArmedSeam() {
    killer.reset();
    unsetenv("TAMLIVO_DECODER_TEST_LIMITS");
    g_seam = Seam::None;
  }
  ArmedSeam(const ArmedSeam&) = delete;
  ArmedSeam& operator=(const ArmedSeam&) = delete;

  std::optional<DecoderKiller> killer;
};

}  // namespace

extern "C" {
int __real_Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width, int height,
                              int x, int y);
int __real_Doc_Layer_AddPaint(CANVAS_HANDLE h, int position);
// SharedMatting::loadImage(const imageio::Image&, int&, int&) under its linker name.
int __real__ZN13SharedMatting9loadImageERKN7imageio5ImageERiS4_(SharedMatting* self, const imageio::Image& photo,
                                                                  int& width, int& height);

int __wrap_Doc_Layer_AddImage(CANVAS_HANDLE h, int type, int position, const uint8_t* rgba, int width, int height,
                              int x, int y) {
  if (g_seam != Seam::DocumentRefusesImage)
    return __real_Doc_Layer_AddImage(h, type, position, rgba, width, height, x, y);
  // As the library refuses a picture it cannot take: the layer is made, placed and sized, and left
  // empty, its steps logged.
  __real_Doc_Layer_AddImage(h, type, position, nullptr, width, height, x, y);
  return -1;
}

// The second paint layer of an import is its scribble layer.
int __wrap_Doc_Layer_AddPaint(CANVAS_HANDLE h, int position) {
  if (g_seam == Seam::DocumentRefusesScribbleLayer && ++g_paintLayersAdded == 2) return -1;
  return __real_Doc_Layer_AddPaint(h, position);
}

// Fails late, the picture read and its size given: only the result tells the failure.
int __wrap__ZN13SharedMatting9loadImageERKN7imageio5ImageERiS4_(SharedMatting* self, const imageio::Image& photo,
                                                                  int& width, int& height) {
  const int result = __real__ZN13SharedMatting9loadImageERKN7imageio5ImageERiS4_(self, photo, width, height);
  return g_seam == Seam::FullSizeLoadFails ? -1 : result;
}
}  // extern "C"

namespace {

constexpr int kW = 320, kH = 240;

using fixtures::writeBytes;

// HandOver: the host hands the plug-in a file (as it does the files named on the command line).
enum class Route { Open, Drop, Paste, HandOver };

constexpr char kDamaged[] = "The picture is likely to be damaged, please import the correct picture.";

// One way a picture that cannot be imported arrives.
struct BadImport {
  const char* name;
  Route route;
  // Writes the file (open, drop) and gives its path; a paste puts its picture on the clipboard.
  std::function<fs::path(const fs::path& dir)> prepare;
  Seam seam = Seam::None;
  const char* alert = kDamaged;  // the alert's text
  bool asAUser = false;          // held to files' permission bits, even as root
};

void PrintTo(const BadImport& row, std::ostream* out) { *out << row.name; }

fs::path writeEmptyJpg(const fs::path& dir) {
  writeBytes(dir / "empty.jpg", {});
  return dir / "empty.jpg";
}

fs::path writeTextNamedPng(const fs::path& dir) {
  std::ofstream(dir / "notes.png") << "Shopping list: bread, milk, eggs.\n";
  return dir / "notes.png";
}

// A real GIF: the dialog's filter does not offer it, a typed name passes, the decoder reads no GIF.
fs::path writeGif(const fs::path& dir) {
  EXPECT_TRUE(test::writeBgrPicture(dir / "photo.gif", test::makeCutFixture(64, 48).image, "gif"));
  return dir / "photo.gif";
}

// A sound picture whose decode takes seconds: a decoder of it is there to be killed.
fs::path writeSlowPicture(const fs::path& dir) {
  writeBytes(dir / "slow.bmp", fixtures::rle8BmpEndingAtOnce(16384, 16384));
  return dir / "slow.bmp";
}

// A sound photo of another size than the one being worked on.
fs::path writeSoundPhoto(const fs::path& dir) {
  EXPECT_TRUE(test::writeBgrPicture(dir / "sound.png", test::makeCutFixture(200, 150).image));
  return dir / "sound.png";
}

fs::path writeUnreadablePhoto(const fs::path& dir) {
  const fs::path path = writeSoundPhoto(dir);
  fs::rename(path, dir / "locked.jpg");
  fs::permissions(dir / "locked.jpg", fs::perms::none);
  return dir / "locked.jpg";
}

fs::path makeFolderNamedJpg(const fs::path& dir) {
  fs::create_directory(dir / "folder.jpg");
  return dir / "folder.jpg";
}

fs::path makeFifoNamedJpg(const fs::path& dir) {
  EXPECT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  return dir / "pipe.jpg";
}

// Headers of pictures larger than each limit; what would follow them is never read.
fs::path writeOverThePixelCap(const fs::path& dir) {
  writeBytes(dir / "huge.png", fixtures::pngHeaderOnly(20000, 20000));
  return dir / "huge.png";
}

fs::path writeOverTheCodecsSide(const fs::path& dir) {
  writeBytes(dir / "wide.png", fixtures::pngHeaderOnly(1048577, 1));
  return dir / "wide.png";
}

// Up to 16 bits a sample, 6 bytes a pixel: 1.18 GB decoded, within the pixel cap.
fs::path writeOverTheDecodedBytes(const fs::path& dir) {
  std::ofstream(dir / "deep.ppm", std::ios::binary) << "P6\n16384 12000\n65535\n......";
  return dir / "deep.ppm";
}

// A JPEG 2000 header of the smallest precincts: a million packets a component.
fs::path writeTooManyPackets(const fs::path& dir) {
  writeBytes(dir / "precincts.jp2", fixtures::jpeg2000TinyPrecincts(2000, 2000));
  return dir / "precincts.jp2";
}

fs::path copySoundPicture(const fs::path&) {
  QImage picture(200, 150, QImage::Format_RGB32);
  picture.fill(QColor(90, 140, 60));
  QApplication::clipboard()->setImage(picture);
  return {};
}

const BadImport kRows[] = {
    {"OpenEmptyJpg", Route::Open, writeEmptyJpg},
    {"OpenTextNamedPng", Route::Open, writeTextNamedPng},
    {"OpenTypedGif", Route::Open, writeGif},
    {"DropEmptyJpg", Route::Drop, writeEmptyJpg},
    {"DropTextNamedPng", Route::Drop, writeTextNamedPng},
    {"OpenDecoderCrashes", Route::Open, writeSoundPhoto, Seam::DecoderCrashes,
     "\u201Csound.png\u201D could not be decoded: likely damaged."},
    {"DropDecoderCrashes", Route::Drop, writeSoundPhoto, Seam::DecoderCrashes,
     "\u201Csound.png\u201D could not be decoded: likely damaged."},
    {"PasteDecoderCrashes", Route::Paste, copySoundPicture, Seam::DecoderCrashes,
     "\u201Cpasted.png\u201D could not be decoded: likely damaged."},
    {"HandOverDecoderCrashes", Route::HandOver, writeSoundPhoto, Seam::DecoderCrashes,
     "\u201Csound.png\u201D could not be decoded: likely damaged."},
    {"DropDecoderKilled", Route::Drop, writeSlowPicture, Seam::DecoderKilled,
     "\u201Cslow.bmp\u201D could not be decoded: the picture decoder was ended by the system or another program."},
    {"OpenImageLayerRefused", Route::Open, writeSoundPhoto, Seam::DocumentRefusesImage},
    {"DropImageLayerRefused", Route::Drop, writeSoundPhoto, Seam::DocumentRefusesImage},
    {"OpenScribbleLayerRefused", Route::Open, writeSoundPhoto, Seam::DocumentRefusesScribbleLayer},
    {"OpenFullSizeLoadFails", Route::Open, writeSoundPhoto, Seam::FullSizeLoadFails},
    {"OpenUnreadable", Route::Open, writeUnreadablePhoto, Seam::None,
     "\u201Clocked.jpg\u201D could not be opened: Permission denied.", true},
    {"DropFolderNamedJpg", Route::Drop, makeFolderNamedJpg, Seam::None,
     "\u201Cfolder.jpg\u201D could not be opened: Is a directory."},
    {"DropFifoNamedJpg", Route::Drop, makeFifoNamedJpg, Seam::None,
     "\u201Cpipe.jpg\u201D could not be opened: it is not a file."},
    {"DropOverThePixelCap", Route::Drop, writeOverThePixelCap, Seam::None,
     "\u201Chuge.png\u201D is 20000 \u00D7 20000 pixels (400 megapixels). The largest picture that can be opened "
     "has 268 megapixels."},
    {"OpenOverTheCodecsSide", Route::Open, writeOverTheCodecsSide, Seam::None,
     "\u201Cwide.png\u201D is 1048577 \u00D7 1 pixels. The largest width or height that can be opened is 1048576 "
     "pixels."},
    {"DropOverTheDecodedBytes", Route::Drop, writeOverTheDecodedBytes, Seam::None,
     "\u201Cdeep.ppm\u201D is 16384 \u00D7 12000 pixels (197 megapixels). At its colour depth, the largest picture "
     "that can be opened has 178 megapixels."},
    {"DropJpeg2000OfTooManyPackets", Route::Drop, writeTooManyPackets, Seam::None,
     "\u201Cprecincts.jp2\u201D is a JPEG 2000 picture of more packets (quality layers \u00D7 resolutions \u00D7 "
     "components \u00D7 precincts) than the decoder takes: at most 250000 for a picture of 2000 \u00D7 2000 "
     "pixels."},
};

// What a failed import must leave as it was.
struct Work {
  ScribbleEngine::Photo photo;
  float scale = 0;
  int blurMode = 0, paintStatus = 0;
  struct Layer {
    int id = 0, visible = 0, alpha = 0;
    std::vector<std::uint8_t> pixels;  // in the image layer's rectangle
    bool operator==(const Layer&) const = default;
  };
  std::vector<Layer> layers;
  int activeLayer = -1;
  int newestEvent = 0, eventCursor = 0;  // the newest event stored and the one undo goes back from
  SharedFocusImage cutOut, shownPhoto, outlines;
  QImage background;
  bool hasPhoto = false;
};

class ImportFailureKeepsWork : public PluginInWindowTest<BadImport> {
 protected:
  void SetUp() override {
    PluginInWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(main->showImageView(), nullptr);
  }
  void TearDown() override {
    if (main && main->alert()) main->alert()->done(0);
    PluginInWindowTest::TearDown();
  }

  ScribbleView* scribble() const { return main->scribbleView(); }
  const ScribbleEngine& engine() const { return scribble()->engine(); }
  CANVAS_HANDLE doc() const { return static_cast<CANVAS_HANDLE>(main->skContext()); }

  bool idle() { return waitUntilWorkerIdle(scribble()); }

  QPoint at(double px, double py) const { return scribblePointOverPhoto(*main, px, py); }

  // A stroke along the middle of a rectangle of photo pixels, left to right.
  void stroke(const cv::Rect& along) {
    const int y = along.y + along.height / 2;
    const int steps = 16;
    QTest::mousePress(scribble(), Qt::LeftButton, {}, at(along.x, y));
    for (int i = 1; i <= steps; ++i) {
      QTest::qWait(5);
      QTest::mouseMove(scribble(), at(along.x + double(along.width - 1) * i / steps, y));
    }
    QTest::mouseRelease(scribble(), Qt::LeftButton, {}, at(along.x + along.width - 1, y));
  }

  // A photo as a user brings it: opened and cut, a foreground and a background scribble, a blur level.
  void loadAndScribble() {
    const test::CutFixture fixture = test::makeCutFixture(kW, kH);
    ASSERT_TRUE(test::writeBgrPicture(dir / "photo.png", fixture.image));
    WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString((dir / "photo.png").string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine().photo().width == kW; }, test::kHangMs));
    // Each stroke stops the work of the one before: one wait for both.
    stroke(fixture.foregroundScribble);
    main->button(202)->click();
    stroke(fixture.backgroundScribble);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(main->showImageView()->cutOut());
    // A blur level along the bottom, which gives the regions their outlines.
    main->button(102)->click();
    stroke(cv::Rect(20, kH - 20, kW - 40, 5));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(engine().contourImage());
  }

  Work snapshot() const {
    Work work;
    work.photo = engine().photo();
    work.scale = scribble()->getCanvasScale();
    work.blurMode = scribble()->getBlurMode();
    work.paintStatus = scribble()->getPaintStatus();
    work.hasPhoto = main->hasPhoto();
    work.cutOut = main->showImageView()->cutOut();
    work.shownPhoto = main->showImageView()->photo();
    work.background = main->showImageView()->displayedBackground();
    work.outlines = engine().contourImage();
    DocumentGlScope scope;
    int x = 0, y = 0, w = 0, h = 0;
    if (work.photo.imageLayerID >= 0) Doc_GetBoundRect(doc(), work.photo.imageLayerID, &x, &y, &w, &h);
    for (int order = 0; order < Doc_Layer_GetCount(doc()); ++order) {
      Work::Layer layer;
      layer.id = Doc_Layer_GetIDByOrder(doc(), order);
      layer.visible = Doc_Layer_IsVisible(doc(), layer.id);
      layer.alpha = Doc_Layer_GetAlpha(doc(), layer.id);
      layer.pixels.assign(std::size_t(w) * h * 4, 0);
      if (w > 0 && h > 0) Doc_Layer_CopyToContinuousMemory(doc(), layer.id, x, y, w, h, layer.pixels.data());
      work.layers.push_back(std::move(layer));
    }
    work.activeLayer = Doc_Layer_GetActive(doc());
    Doc_Flush(doc());
    work.newestEvent = doc()->canvas->GetDatabase()->GetMaxEventIndex();
    work.eventCursor = doc()->canvas->GetCurEventIndex();
    return work;
  }

  // The row's bad picture through its route, up to the alert, which is answered with OK.
  void importAndAnswer(const BadImport& row) {
    const fs::path path = row.prepare(dir.path());
    const ArmedSeam seam(row.seam);
    std::optional<test::HeldToFileModes> asAUser;
    if (row.asAUser) asAUser.emplace();
    switch (row.route) {
      case Route::Open: {
        QFileDialog* dialog = showOpenDialog(*main);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path.string()));
        QTest::keyClick(name, Qt::Key_Return);
        break;
      }
      case Route::Drop: {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        dropOnToolColumn(*main, data);
        break;
      }
      case Route::HandOver:
        WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(path.string())});
        break;
      case Route::Paste: {
        QAction* paste = pluginAction(*main, "Paste");
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::clipboard()->image().isNull(); }, test::kHangMs));
        paste->trigger();
        break;
      }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() != nullptr; }, test::kHangMs));
    QMessageBox* alert = main->alert();
    EXPECT_EQ(alert->text(), "Attention");
    EXPECT_EQ(alert->informativeText().toStdString(), row.alert);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    QAbstractButton* ok = alert->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    ok->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->alert() == nullptr; }, test::kHangMs));
  }

  test::TempDir dir;
};

TEST_P(ImportFailureKeepsWork, ThePhotoBeingWorkedOnStaysAndCutsAgain) {
  ASSERT_NO_FATAL_FAILURE(loadAndScribble());
  const Work before = snapshot();
  ASSERT_EQ(before.layers.size(), 4u);

  ASSERT_NO_FATAL_FAILURE(importAndAnswer(GetParam()));
  ASSERT_TRUE(idle());
  const Work after = snapshot();
  EXPECT_EQ(after.photo.path, before.photo.path);
  EXPECT_EQ(after.photo.width, before.photo.width);
  EXPECT_EQ(after.photo.height, before.photo.height);
  EXPECT_EQ(after.photo.imageLayerID, before.photo.imageLayerID);
  EXPECT_EQ(after.photo.scribbleLayerID, before.photo.scribbleLayerID);
  EXPECT_EQ(after.photo.levelLayerID, before.photo.levelLayerID);
  EXPECT_EQ(after.scale, before.scale);
  EXPECT_EQ(after.blurMode, before.blurMode);
  EXPECT_EQ(after.paintStatus, before.paintStatus);
  EXPECT_TRUE(after.hasPhoto);
  EXPECT_TRUE(after.layers == before.layers) << "layers, their visibility, alpha or pixels changed";
  EXPECT_EQ(after.activeLayer, before.activeLayer);
  EXPECT_EQ(after.newestEvent, before.newestEvent);
  EXPECT_EQ(after.eventCursor, before.eventCursor);
  EXPECT_EQ(after.cutOut, before.cutOut);
  EXPECT_EQ(after.shownPhoto, before.shownPhoto);
  EXPECT_EQ(after.background, before.background);
  EXPECT_EQ(after.outlines, before.outlines);
  EXPECT_FALSE(main->helpLeftView()->isVisible());
  EXPECT_FALSE(main->helpRightView()->isVisible());
  EXPECT_TRUE(main->zoomLabel()->isVisible());

  // Working: back in cut-out mode, a new background scribble paints and cuts again.
  main->button(101)->click();
  const std::uint64_t shown = engine().shownCutOutNumber();
  stroke(cv::Rect(kW / 3, kH * 19 / 24 - 2, kW / 3, 5));  // inside the marker, below the subject
  ASSERT_TRUE(idle());
  const Work stroked = snapshot();
  ASSERT_EQ(stroked.layers.size(), before.layers.size());
  EXPECT_NE(stroked.layers.back().pixels, before.layers.back().pixels) << "the stroke painted nothing";
  EXPECT_GT(stroked.newestEvent, before.newestEvent);
  EXPECT_GT(engine().shownCutOutNumber(), shown);
  EXPECT_NE(stroked.cutOut, before.cutOut);
}

TEST_P(ImportFailureKeepsWork, WithoutAPhotoTheEmptyStateStays) {
  ASSERT_TRUE(idle());
  const Work before = snapshot();
  ASSERT_FALSE(before.hasPhoto);
  ASSERT_TRUE(main->helpLeftView()->isVisible());
  ASSERT_FALSE(main->zoomLabel()->isVisible());

  ASSERT_NO_FATAL_FAILURE(importAndAnswer(GetParam()));
  ASSERT_TRUE(idle());
  const Work after = snapshot();
  EXPECT_TRUE(after.photo.path.empty());
  EXPECT_EQ(after.photo.imageLayerID, -1);
  EXPECT_EQ(after.scale, 0.0f);
  EXPECT_FALSE(after.hasPhoto);
  EXPECT_TRUE(after.layers == before.layers) << "layers, their visibility, alpha or pixels changed";
  EXPECT_EQ(after.activeLayer, before.activeLayer);
  EXPECT_EQ(after.newestEvent, before.newestEvent);
  EXPECT_EQ(after.eventCursor, before.eventCursor);
  EXPECT_FALSE(after.cutOut);
  EXPECT_FALSE(after.shownPhoto);
  EXPECT_FALSE(after.outlines);
  // The help that an empty window shows, not a blank canvas.
  EXPECT_TRUE(main->helpLeftView()->isVisible());
  EXPECT_TRUE(main->helpRightView()->isVisible());
  EXPECT_FALSE(main->zoomLabel()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Routes, ImportFailureKeepsWork, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<BadImport>& info) { return std::string(info.param.name); });

// A burst of opens that are each refused leaves one alert to answer, the newest refusal's, whether
// a refusal comes at once (no file to read) or after the import (the picture read).
class ImportAlerts : public PluginInWindowTest<int> {
 protected:
  QList<QMessageBox*> shownAlerts() const {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : main->window()->findChildren<QMessageBox*>())
      if (box->isVisible()) shown += box;
    return shown;
  }

  // Waits until the imports ended and the alert on screen says text; then only it may be shown.
  void expectOneAlertSaying(const char* text) {
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return !main->isImporting() && main->alert() && main->alert()->informativeText().toStdString() == text;
    }, test::kHangMs));
    test::runEventLoopFor(200);
    const QList<QMessageBox*> shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->informativeText().toStdString(), text);
  }

  test::TempDir dir;
};

TEST_F(ImportAlerts, ANewerRefusalReplacesTheAlertOnScreen) {
  const fs::path damaged = writeEmptyJpg(dir.path());
  const fs::path huge = writeOverThePixelCap(dir.path());
  for (const fs::path& path : {damaged, huge})
    WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(path.string())});
  ASSERT_NO_FATAL_FAILURE(expectOneAlertSaying(
      "\u201Chuge.png\u201D is 20000 \u00D7 20000 pixels (400 megapixels). The largest picture that can be opened "
      "has 268 megapixels."));

  QMimeData folder;
  folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(makeFolderNamedJpg(dir.path()).string()))});
  dropOnToolColumn(*main, folder);
  ASSERT_NO_FATAL_FAILURE(expectOneAlertSaying("\u201Cfolder.jpg\u201D could not be opened: Is a directory."));
  main->alert()->done(0);
}

}  // namespace

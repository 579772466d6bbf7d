// The painting view's documents in the launched program, each against its peer in the same run
// (Google Benchmark, random interleaving of repetitions):
// - BM_ShellFrame, one paintGL of the whole scene showing three painted 2048² layers, against
//   BM_ShellFramePeer, the document's own refresh and display with the same rectangles, in the
//   same context; both end with glFinish, so the drawing counts;
// - BM_PanStep, one right-drag mouse event through the view to the new view rectangle, against
//   BM_PanStepPeer, Doc_SetViewRect with the same rectangles; BM_PanRelease, the release to the
//   display's end on the frame timer, against BM_PanReleasePeer, the same refresh driven directly;
// - BM_SaveDocument, Save of a 50 MB working document (flush and atomic copy), against
//   BM_SaveCopyPeer, std::filesystem::copy_file and fsync of the same file;
// - BM_OpenDrop, a painting document of 5,120 cells dropped on the view until the first frame
//   after it, its counter check_share the part of that time its check takes (measured apart);
// - BM_ImportImage, a 3000×2000 PNG imported through the view, against BM_ImportImagePeer,
//   GetImageInfo (size and pixels) and Doc_Layer_AddImage called directly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "Database.h"
#include "Director.h"
#include "DocHandleRegistry.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "EveryFrameDue.h"
#include "PaintCanvas.h"
#include "ShellDocumentBench.h"
#include "ShortForm.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = DrawView::kCanvasSize;
constexpr int kOrigin = -kSide / 2;

// The documents the benchmarks show; each is opened before a benchmark that needs it.
enum class Document { kNone, kThreeLayers, kLarge, kCells };

// paintGL is the view's own; a pointer to it through a subclass reaches it.
struct PaintAccess : CIEAGLView {
  static void paint(CIEAGLView* view) { (view->*(&PaintAccess::paintGL))(); }
};

void glFinish() { QOpenGLContext::currentContext()->functions()->glFinish(); }

int displayState(CANVAS_HANDLE h) {
  CPaintCanvas* canvas = CDocHandleRegistry::Instance().Find(reinterpret_cast<const DocHandle*>(h), true, false);
  return canvas ? canvas->GetDisplayState() : kDisplayDone;
}

// Runs the event loop (the frame timer included) until done() or the limit.
template <typename Done>
bool runUntil(Done done, int limitMs = 60000) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// RGBA rows of a side-wide picture: a translucent gradient, or noise (which compresses badly).
std::vector<std::uint8_t> layerPixels(int side, int rows, int seed, bool noise) {
  std::vector<std::uint8_t> rgba(std::size_t(side) * rows * 4);
  std::mt19937 random(seed);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * side + x) * 4];
      if (noise) {
        const std::uint32_t r = random();
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&r), 3, p);
        p[3] = 255;
      } else {
        // Premultiplied: no colour above the alpha.
        p[3] = std::uint8_t(96 + seed % 4 * 40);
        p[0] = std::uint8_t(x * p[3] / side);
        p[1] = std::uint8_t(y * p[3] / side);
        p[2] = std::uint8_t((x + y) * p[3] / (2 * side));
      }
    }
  }
  return rgba;
}

class DocumentBench {
 public:
  static DocumentBench* get() {
    if (!s_instance) s_instance = new DocumentBench;
    return s_instance->m_controller ? s_instance : nullptr;
  }
  static void end() {
    delete s_instance;
    s_instance = nullptr;
  }

  CIEAGLView* view() const { return m_controller->glView(); }
  DrawView* drawView() const { return m_controller->appDelegate()->drawView(); }
  CANVAS_HANDLE canvas() const { return drawView()->canvas(); }
  AppController& controller() const { return *m_controller; }
  const fs::path& folder() const { return m_folder.path(); }

  // Opens the document unless it is shown already, and waits until the display is complete.
  bool show(Document document) {
    if (document != m_shown) {
      const fs::path& path = document == Document::kThreeLayers ? m_threeLayers
                             : document == Document::kLarge     ? m_large
                                                                : m_cells;
      DocumentGlScope scope;
      if (!drawView()->openDocument(path.c_str())) return false;
      m_shown = document;
    }
    return waitForDisplay();
  }
  void setShown(Document document) { m_shown = document; }
  bool waitForDisplay() {
    return runUntil([&] { return displayState(canvas()) == kDisplayDone; });
  }
  const fs::path& cellsDocument() const { return m_cells; }
  const std::string& picture() const { return m_picture; }

 private:
  DocumentBench() {
    m_controller = startTamlivo(*qApp, {}, {});
    if (!m_controller) return;
    // Saves prompt for a rating otherwise.
    QSettings().setValue(QStringLiteral("NoRate"), true);
    if (!runUntil([&] { return m_controller->isLaunched() && view()->frameCount() > 0; }, 20000) ||
        !drawView()->hasCanvas()) {
      m_controller.reset();
      return;
    }
    m_threeLayers = build("three.skdb", 3, false, 0);
    m_large = build("large.skdb", bench::inFull(32, 2), true, bench::inFull(50, 2) * (1ll << 20));
    m_cells = build("cells.skdb", 5, false, 0);
    const QSize window = m_controller->window()->size();
    std::printf("document benchmarks: window %dx%d, view %dx%d, large document %.1f MB\n", window.width(),
                window.height(), view()->width(), view()->height(), double(fs::file_size(m_large)) / (1 << 20));
    std::fflush(stdout);
    // A 3000 × 2000 photo-like picture: gradients under noise.
    QImage image(3000, 2000, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        row[x] = qRgb((x * 255 / 3000 + int(random() % 16)) & 255, y * 255 / 2000, int(random() % 64));
    }
    m_picture = (folder() / "photo.png").string();
    image.save(QString::fromStdString(m_picture), "PNG");
  }
  ~DocumentBench() {
    if (m_controller) m_controller->shutdown();
  }

  // A new document of painted 2048² layers (until the file reaches minBytes when it is given),
  // copied out of the working document.
  fs::path build(const char* name, int layers, bool noise, long long minBytes) {
    DocumentGlScope scope;
    drawView()->newImage();
    const CANVAS_HANDLE h = canvas();
    const std::string working = drawView()->getWorkingDocumentPath();
    for (int i = 0; i < layers; ++i) {
      if (minBytes > 0 && Doc_Flush(h) == 0 && (long long)fs::file_size(working) >= minBytes) break;
      // Noise goes in in quarter layers, so that the file ends close to its size.
      const int rows = noise ? kSide / 4 : kSide;
      const std::vector<std::uint8_t> rgba = layerPixels(kSide, rows, i, noise);
      const int id = Doc_Layer_AddPaint(h, i + 1);
      Doc_LayerPaint_ImportImageData(h, id, rgba.data(), kSide, rows, kOrigin, kOrigin);
    }
    Doc_Flush(h);
    const fs::path path = folder() / name;
    fs::copy_file(working, path, fs::copy_options::overwrite_existing);
    m_shown = Document::kNone;
    return path;
  }

  static inline DocumentBench* s_instance = nullptr;
  test::TempDir m_folder;
  std::unique_ptr<AppController> m_controller;
  fs::path m_threeLayers, m_large, m_cells;
  std::string m_picture;
  Document m_shown = Document::kNone;
};

DocumentBench* benchFor(benchmark::State& state, Document document) {
  DocumentBench* bench = DocumentBench::get();
  if (!bench) {
    state.SkipWithError("the program did not launch");
    return nullptr;
  }
  if (document != Document::kNone && !bench->show(document)) {
    state.SkipWithError("the document did not open");
    return nullptr;
  }
  return bench;
}

// ---- a frame -------------------------------------------------------------------------------

void BM_ShellFrame(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  bench->view()->makeCurrent();
  for (auto _ : state) {
    PaintAccess::paint(bench->view());
    glFinish();
  }
  state.counters["display_state"] = displayState(bench->canvas());
  bench->view()->doneCurrent();
}
BENCHMARK(BM_ShellFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellFramePeer(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  bench->view()->makeCurrent();
  {
    DocumentGlScope scope;
    const CANVAS_HANDLE h = bench->canvas();
    const scene::Size visible = scene::Director::shared().visibleSize();
    const scene::Size content = bench->drawView()->contentSize();
    const float W = visible.width, H = visible.height;
    const float sx = (kSide - W) / 2, sy = (kSide - H) / 2;
    for (auto _ : state) {
      Doc_RefreshDisplay(h);
      Doc_DisplayRect(h, sx, sy, sx + W, sy + H, 0, H - content.height, content.width, H);
      glFinish();
    }
  }
  bench->view()->doneCurrent();
}
BENCHMARK(BM_ShellFramePeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- panning -------------------------------------------------------------------------------

void sendMouse(CIEAGLView* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

// Back to a view rectangle, with the layers refreshed for it as a pan's end does.
void setViewRect(CANVAS_HANDLE h, int x) {
  DocumentGlScope scope;
  Doc_SetViewRect(h, x, kOrigin, kSide, kSide);
  Doc_RefreshLayers(h);
}

// Moves between two points 50 view points apart: each step sets a new rectangle.
void BM_PanStep(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  CIEAGLView* view = bench->view();
  sendMouse(view, QEvent::MouseButtonPress, {500, 300}, Qt::RightButton);
  int step = 0;
  for (auto _ : state) sendMouse(view, QEvent::MouseMove, {500.0 + 50 * (++step & 1), 300}, Qt::RightButton);
  sendMouse(view, QEvent::MouseButtonRelease, {500, 300}, Qt::NoButton);
  setViewRect(bench->canvas(), kOrigin);
  bench->waitForDisplay();
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PanStepPeer(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  const CANVAS_HANDLE h = bench->canvas();
  int step = 0;
  {
    DocumentGlScope scope;
    for (auto _ : state) Doc_SetViewRect(h, kOrigin - 50 * (++step & 1), kOrigin, kSide, kSide);
  }
  setViewRect(h, kOrigin);
  bench->waitForDisplay();
}
BENCHMARK(BM_PanStepPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A drag of 50 points, alternately right and back; the release and the frames until the display
// is complete are timed.
void BM_PanRelease(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  CIEAGLView* view = bench->view();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double to = (++step & 1) ? 550 : 450;
    sendMouse(view, QEvent::MouseButtonPress, {500, 300}, Qt::RightButton);
    sendMouse(view, QEvent::MouseMove, {to, 300}, Qt::RightButton);
    state.ResumeTiming();
    sendMouse(view, QEvent::MouseButtonRelease, {to, 300}, Qt::NoButton);
    if (!bench->waitForDisplay()) state.SkipWithError("the display did not complete");
  }
  setViewRect(bench->canvas(), kOrigin);
  bench->waitForDisplay();
}
BENCHMARK(BM_PanRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanReleasePeer(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  const CANVAS_HANDLE h = bench->canvas();
  bench->view()->makeCurrent();
  int step = 0;
  {
    DocumentGlScope scope;
    for (auto _ : state) {
      Doc_SetViewRect(h, (++step & 1) ? kOrigin - 50 : kOrigin, kOrigin, kSide, kSide);
      Doc_RefreshLayers(h);
      while (displayState(h) != kDisplayDone) {
        Doc_RefreshDisplay(h);
        if (displayState(h) != kDisplayDone) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  bench->view()->doneCurrent();
  setViewRect(h, kOrigin);
  bench->waitForDisplay();
}
BENCHMARK(BM_PanReleasePeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- saving --------------------------------------------------------------------------------

// Each save has one short stroke's cells to flush, painted untimed.
void BM_SaveDocument(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kLarge);
  if (!bench) return;
  const std::string target = (bench->folder() / "saved.skdb").string();
  fs::copy_file(bench->drawView()->getWorkingDocumentPath(), target, fs::copy_options::overwrite_existing);
  bench->controller().appDelegate()->setDocumentPath(target.c_str());
  const CR_HBRUSH brush = bench->drawView()->brush();
  int stroke = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      DocumentGlScope scope;
      const CANVAS_HANDLE h = bench->canvas();
      Doc_BeginOneStroke(h);
      for (int i = 0; i < 40; ++i) Doc_StrokeTo(h, brush, 0x0000FF, -200 + i * 10, (stroke % 40) * 10 - 200, 1, 0.01f);
      Doc_EndOneStroke(h);
    }
    ++stroke;
    state.ResumeTiming();
    bench->controller().saveButtonPressed();
  }
  if (fs::file_size(target) != fs::file_size(bench->drawView()->getWorkingDocumentPath()))
    state.SkipWithError("a save failed");
  state.counters["MB"] = double(fs::file_size(target)) / (1 << 20);
  bench->controller().appDelegate()->setDocumentPath("");
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveCopyPeer(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kLarge);
  if (!bench) return;
  const std::string source = bench->drawView()->getWorkingDocumentPath();
  const fs::path target = bench->folder() / "copied.skdb";
  for (auto _ : state) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    const int fd = ::open(target.c_str(), O_WRONLY);
    if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("fsync failed");
    if (fd >= 0) ::close(fd);
  }
}
BENCHMARK(BM_SaveCopyPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- opening -------------------------------------------------------------------------------

bool dropFile(CIEAGLView* view, const std::string& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  return drop.isAccepted();
}

void BM_OpenDrop(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kNone);
  if (!bench) return;
  CIEAGLView* view = bench->view();
  const std::string path = bench->cellsDocument().string();
  double opening = 0, checking = 0;
  // The document's own checks of its stored numbers, on whichever thread opens it.
  std::atomic<std::int64_t> storedChecksNs{0}, schemaAt{0};
  CDatabase::SetTestHook([&](std::string_view at) {
    const std::int64_t now = Clock::now().time_since_epoch().count();
    if (at == CDatabase::kHookOpenSchema) schemaAt = now;
    if (at == CDatabase::kHookOpenChecked) storedChecksNs += now - schemaAt;
  });
  for (auto _ : state) {
    const auto start = Clock::now();
    const quint64 frames = view->frameCount();
    if (!dropFile(view, path)) state.SkipWithError("the drop was refused");
    runUntil([&] { return view->frameCount() > frames; });
    opening += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    const auto checkStart = Clock::now();
    DrawView::isPaintingDocument(path);
    checking += std::chrono::duration<double>(Clock::now() - checkStart).count();
    bench->waitForDisplay();
    state.ResumeTiming();
  }
  CDatabase::SetTestHook(nullptr);
  bench->setShown(Document::kCells);
  const double storedChecks =
      std::chrono::duration<double>(Clock::duration(storedChecksNs.load())).count();
  state.counters["stored_checks_share"] = opening > 0 ? storedChecks / opening : 0;
  state.counters["check_share"] = opening > 0 ? checking / opening : 0;
  state.counters["check_ms"] = benchmark::Counter(checking * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenDrop)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- importing -----------------------------------------------------------------------------
// Single imports vary between runs by more than a factor of two, the peer's as much as the
// view's: each repetition averages several.

// Removes the layer an import added, untimed, so that every import meets the same document.
void removeAdded(benchmark::State& state, CANVAS_HANDLE h, int layers) {
  DocumentGlScope scope;
  if (Doc_Layer_GetCount(h) != layers + 1) return state.SkipWithError("the import added no layer");
  Doc_Layer_Delete(h, Doc_Layer_GetActive(h), 1);
  if (Doc_Layer_GetCount(h) != layers) state.SkipWithError("the imported layer was not the active one");
}

int layerCount(CANVAS_HANDLE h) {
  DocumentGlScope scope;
  return Doc_Layer_GetCount(h);
}

void BM_ImportImage(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  const CANVAS_HANDLE h = bench->canvas();
  const int layers = layerCount(h);
  for (auto _ : state) {
    if (!bench->drawView()->importImage(bench->picture().c_str(), false)) state.SkipWithError("the import failed");
    state.PauseTiming();
    removeAdded(state, h, layers);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(3.0, 1e-3));

void BM_ImportImagePeer(benchmark::State& state) {
  DocumentBench* bench = benchFor(state, Document::kThreeLayers);
  if (!bench) return;
  const CANVAS_HANDLE h = bench->canvas();
  const int layers = layerCount(h);
  const char* path = bench->picture().c_str();
  for (auto _ : state) {
    {
      DocumentGlScope scope;
      int w = 0, hgt = 0;
      GetImageInfo(path, false, &w, &hgt, nullptr, 1);
      std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(hgt) * 4);
      GetImageInfo(path, false, &w, &hgt, pixels.data(), 1);
      Doc_Layer_AddImage(h, 2, Doc_Layer_GetActive(h), pixels.data(), w, hgt, -w / 2, -hgt / 2);
    }
    state.PauseTiming();
    removeAdded(state, h, layers);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportImagePeer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(3.0, 1e-3));

}  // namespace

void endDocumentBenchmarks() { DocumentBench::end(); }

double documentCadence(int rounds, int milliseconds) {
  DocumentBench* bench = DocumentBench::get();
  if (!bench || !bench->show(Document::kThreeLayers)) return 0;
  bench::keepEveryFrameDue(bench->controller().appDelegate()->mainView());
  std::vector<double> fps;
  for (int round = 0; round < rounds; ++round) {
    const quint64 frames = bench->view()->frameCount();
    QElapsedTimer span;
    span.start();
    runUntil([&] { return span.elapsed() >= milliseconds; });
    fps.push_back(double(bench->view()->frameCount() - frames) * 1000 / double(span.elapsed()));
  }
  std::sort(fps.begin(), fps.end());
  return fps[fps.size() / 2];
}

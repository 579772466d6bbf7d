/*
 * Plays a private copy of the document across the window. initWithDocument needs a working path,
 * takes touches one at a time at its own priority, subscribes to the bar's three commands and
 * starts playback. startPlayback copies the source, starts the run on the copy, fits the view to
 * the document's painted area and schedules the tick. The destructor unsubscribes, stops and drops
 * the run, and only then deletes the copy.
 */
#include "PlayView.h"

#include <cmath>
#include <filesystem>

#include "Director.h"
#include "Integer.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Touch.h"

namespace {

void removeFile(const std::string& path) {
  // Failures are reported into ec and then dropped, so a missing file is not an error.
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

PlayView::PlayView(int x, int y, int width, int height, const tools::DocCalls& calls)
    : m_run(std::make_unique<tools::PlaybackRun>(calls)),
      m_nDocX(x),
      m_nDocY(y),
      m_nDocWidth(width),
      m_nDocHeight(height) {}

PlayView* PlayView::create(const std::string& documentPath, int x, int y, int width, int height,
                           const tools::DocCalls& calls) {
  auto* view = new PlayView(x, y, width, height, calls);
  if (!view->initWithDocument(documentPath)) {
    view->release();
    return nullptr;
  }
  return scene::autoreleased(view);
}

bool PlayView::initWithDocument(const std::string& documentPath) {
  if (tools::PlaybackRun::freshWorkingPath().empty()) {
    scene::log("PlayView: no temporary folder, no playback");
    return false;
  }
  if (!scene::Layer::init()) return false;
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(kTouchPriority);
  setTouchEnabled(true);
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  bus.addObserver(this, &PlayView::playAgain, "notificationPlayAgain");
  bus.addObserver(this, &PlayView::playOrPause, "notificationPlayOrPause");
  bus.addObserver(this, &PlayView::speedChanged, "notificationPlaySpeedValue");
  startPlayback(documentPath.c_str());
  return true;
}

PlayView::~PlayView() {
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  bus.removeObserver(this, "notificationPlayAgain");
  bus.removeObserver(this, "notificationPlayOrPause");
  bus.removeObserver(this, "notificationPlaySpeedValue");
  removeAllChildren(true);
  stopPlayback();
  // The run takes its scratch document with it; the copy is the view's.
  m_run.reset();
  removeFile(m_strCopy);
}

void PlayView::startPlayback(const char* path) {
  if (path) {
    // The old copy goes before a new path is taken. On failure the copy name is cleared, so a
    // later replay finds nothing to play.
    removeFile(m_strCopy);
    m_strCopy = tools::PlaybackRun::freshWorkingPath();
    if (m_strCopy.empty() || !CopyFile(path, m_strCopy.c_str())) {
      // Nothing to play: the view stays empty.
      scene::log("PlayView: the document could not be copied for playback");
      m_run->stop(true);
      m_strCopy.clear();
      return;
    }
  }
  // A replay (null path) reuses the existing copy; an empty one means the last copy failed.
  if (m_strCopy.empty()) return;
  if (!m_run->start(m_strCopy, &PlayView::documentCallback)) return;
  // Fitting comes after start because it works on the run's handle.
  fitView();
  scheduleTick();
}

void PlayView::stopPlayback() { m_run->stop(true); }

// The document's painted area into the window: when it is taller or wider than the window, a
// square view large enough to hold it, centred on it. An empty document has no area to fit.
void PlayView::fitView() {
  const scene::Size window = scene::Director::shared().visibleSize();
  const double W = window.width, H = window.height;
  const double x = m_nDocX, y = m_nDocY, w = m_nDocWidth, h = m_nDocHeight;
  // A document or window with no extent leaves the view as the run set it.
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  double side = 0;
  // The document is compared with the window's shape, and the dimension that overflows sets the
  // side. Example: window 1024 by 768, document 2000 by 1000. 0.5 < 0.75, and 1024 < 2000, so side
  // = ceil(2000 · kViewSide / 1024).
  if (h / w >= H / W) {
    if (H < h) side = std::ceil(h * tools::PlaybackRun::kViewSide / H);
  } else if (W < w) {
    side = std::ceil(w * tools::PlaybackRun::kViewSide / W);
  }
  // A document that fits the window gives a side of 0 and keeps the default view.
  if (side <= 0) return;
  const tools::DocCalls& calls = m_run->calls();
  const int l = static_cast<int>(side);
  // The square is centred on the document's centre, and the layers are refreshed to show it.
  calls.setViewRect(m_run->handle(), static_cast<int>(x + w / 2 - side / 2), static_cast<int>(y + h / 2 - side / 2),
                    l, l);
  calls.refreshLayers(m_run->handle());
}

void PlayView::scheduleTick() {
  unschedule(&PlayView::tick);
  schedule(&PlayView::tick, m_fStepInterval);
}

void PlayView::playAgain(scene::Ref*) {
  unschedule(&PlayView::tick);
  stopPlayback();
  startPlayback(nullptr);
}

void PlayView::playOrPause(scene::Ref*) { m_run->togglePause(); }

void PlayView::speedChanged(scene::Ref* speed) {
  auto* n = dynamic_cast<scene::Integer*>(speed);
  // Zero, negative or non-Integer speeds are ignored.
  if (!n || n->value() <= 0) return;
  m_nSpeed = n->value();
  m_fStepInterval = 0.2f / float(m_nSpeed);
  // The next step comes one new interval after the change.
  if (m_run->handle()) scheduleTick();
}

void PlayView::tick(float) { m_run->tick(); }
void PlayView::postProgress() { m_run->postProgress(); }
int PlayView::step(int mode) { return m_run->step(mode); }

void PlayView::draw() {
  scene::Layer::draw();
  m_run->display(contentSize());
}

bool PlayView::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  const scene::Size size = contentSize();
  // Only touches inside the view's own bounds are claimed.
  return scene::Rect(0, 0, size.width, size.height).contains(p);
}

bool PlayView::takePlaybackIntoDocument(std::string* path, int* x, int* y, int* width, int* height,
                                        char* brushEntry, float* values) {
  PLAYBACK_HANDLE handle = m_run->handle();
  if (!handle) return false;
  // Same hand-over as in the panel: playGetState fills the out-pointers, and the path is the run's
  // scratch document.
  m_run->calls().playGetState(handle, nullptr, x, y, width, height, brushEntry, values);
  if (path) *path = m_run->scratchPath();
  return true;
}

// Answers 0 to every code.
int PlayView::documentCallback(int, int) { return 0; }

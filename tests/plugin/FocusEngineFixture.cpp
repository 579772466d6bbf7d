/*
 * Shared setup for the engine tests. FakeHost hands each cut-out and mask back to the engine to be
 * parked, then wakes the main thread, and runs its timers only when asked. JobLog records every
 * job start and end from the engine's hooks and can block a job at a chosen code until the test
 * releases it. FocusEngineTest builds a document, host and engine for each test, with the host
 * attached to the engine it serves. It drives strokes through the engine's mouse calls or straight
 * through the document facade, and settle() polls hand-overs and timers until the engine's threads
 * have ended.
 */
#include "FocusEngineFixture.h"

#include <sys/stat.h>

#include <thread>

#include "BgrPicture.h"
#include "CutFixture.h"
#include "Database.h"
#include "DocHandleRegistry.h"
#include "DocumentRecords.h"
#include "PaintCanvas.h"

namespace focustest {

// ---- host ---------------------------------------------------------------------------------------

void FakeHost::postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) {
  // Parked before the wake, so the woken main thread finds the cut-out when it drains.
  m_engine->parkCutOut(std::move(cutOut), number);
  wakeMain();
}

void FakeHost::postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) {
  m_engine->parkTrimapMask(std::move(mask), number);
  wakeMain();
}

// An empty string means no folder, either refused on purpose or not creatable. mkdir's result is
// ignored because an existing folder is fine; only is_directory decides.
std::string FakeHost::photoResizeFolder() {
  if (refuseFolder) return "";
  const auto folder = m_privateTemp / "PhotoImage_Resize";
  mkdir(folder.c_str(), 0700);
  return std::filesystem::is_directory(folder) ? folder.string() : "";
}

void FakeHost::scheduleAfter(double seconds, std::function<void()> call) {
  // Seconds become whole microseconds, truncated: 0.25 s gives 250000 µs.
  m_timers.push_back({Clock::now() + std::chrono::microseconds(std::int64_t(seconds * 1e6)), std::move(call)});
}

// Due timers are moved out before any is called, so a call that schedules a new timer never
// touches the list being walked. Such a timer waits for the next run even if it is already due.
// The result is true while any timer remains, including ones the calls added.
bool FakeHost::runDueTimers() {
  const auto now = Clock::now();
  std::vector<Timer> due;
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
  for (Timer& t : due) t.call();
  return !m_timers.empty();
}

// ---- job log ------------------------------------------------------------------------------------

ScribbleEngine::JobHooks JobLog::hooks() {
  ScribbleEngine::JobHooks h;
  // onStart runs before the mutex is taken. When holding at this code, the job records itself as
  // held, wakes waitHeld and blocks until release() lowers m_holding. Every job with that code is
  // held in turn.
  h.started = [this](int code, std::uint64_t number) {
    if (onStart) onStart(code);
    std::unique_lock lock(m_mutex);
    m_started.push_back({code, number, Clock::now()});
    if (m_holding && code == m_holdCode) {
      m_heldCode = code;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return !m_holding; });
      m_heldCode = -1;
    }
  };
  // Each end wakes any waiter on m_changed.
  h.ended = [this](int code, std::uint64_t number) {
    std::lock_guard lock(m_mutex);
    m_ended.push_back({code, number, Clock::now()});
    m_changed.notify_all();
  };
  return h;
}

std::vector<int> JobLog::startedCodes() const {
  std::lock_guard lock(m_mutex);
  std::vector<int> codes;
  for (const Entry& e : m_started) codes.push_back(e.code);
  return codes;
}

std::vector<JobLog::Entry> JobLog::started() const {
  std::lock_guard lock(m_mutex);
  return m_started;
}

std::vector<JobLog::Entry> JobLog::ended() const {
  std::lock_guard lock(m_mutex);
  return m_ended;
}

void JobLog::clear() {
  std::lock_guard lock(m_mutex);
  m_started.clear();
  m_ended.clear();
}

// Call before the job starts. The hook, not this call, sets m_heldCode.
void JobLog::holdAt(int code) {
  std::lock_guard lock(m_mutex);
  m_holdCode = code;
  m_holding = true;
}

// Wakes every held job. TearDown calls this so no worker stays blocked.
void JobLog::release() {
  std::lock_guard lock(m_mutex);
  m_holding = false;
  m_changed.notify_all();
}

// True once a job is held at code, false when the timeout passes first.
bool JobLog::waitHeld(int code, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_heldCode == code; });
}

// ---- pictures -----------------------------------------------------------------------------------

void writePhoto(const std::filesystem::path& path, const cv::Mat& bgr, const char* type) {
  ASSERT_TRUE(test::writeBgrPicture(path, bgr, type)) << path;
}

// ---- fixture ------------------------------------------------------------------------------------

void FocusEngineTest::SetUpTestSuite() {
  // Initialisation must return 1, once for the whole suite.
  ASSERT_EQ(Doc_BrushEngine_Init((std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.dat").c_str()), 1);
}

void FocusEngineTest::TearDownTestSuite() { Doc_BrushEngine_Exit(); }

void FocusEngineTest::SetUp() {
  ASSERT_TRUE(window.ok()) << window.error();
  // The canvas is centred on the origin: it starts at minus half a side on both axes and spans
  // kCanvasSide.
  doc = Doc_CreateWithSize((dir / "doc.skdb").c_str(), [](int, int) { return 0; }, -kCanvasSide / 2, -kCanvasSide / 2,
                           kCanvasSide, kCanvasSide, kCanvasSide, kCanvasSide);
  ASSERT_NE(doc, nullptr);
  host = std::make_unique<FakeHost>(privateTemp.path());
  engine = std::make_unique<ScribbleEngine>(host.get());
  // The host keeps the engine so posted cut-outs and masks can be parked on it.
  host->attach(engine.get());
  engine->setSKContext(doc);
  engine->setPluginID(3);
  engine->setShowImageView(&view);
  engine->setRectangleMarkerView(&marker);
  engine->setJobHooks(log.hooks());
  useLayout(1200, 800, {72, 92, 564, 680});
}

void FocusEngineTest::TearDown() {
  // Released first, so a job held by the log can finish before the engine's data goes.
  log.release();
  if (engine) engine->releaseData();
  engine.reset();
  // The facade brush exists only if strokeThroughFacade ran, and it goes before its document.
  if (doc && facadeBrush) Doc_Brush_Destroy(doc, facadeBrush);
  if (doc) Doc_Destroy(doc);
}

void FocusEngineTest::useLayout(double contentWidth, double contentHeight, const FocusRect& frame) {
  engine->setViewLayout(contentWidth, contentHeight, frame);
}

std::string FocusEngineTest::cutPhoto(int width, int height, const std::string& name) {
  const auto path = dir / name;
  writePhoto(path, test::makeCutFixture(width, height).image, "png");
  return path.string();
}

int FocusEngineTest::importCutPhoto(int width, int height) { return engine->importImage(cutPhoto(width, height)); }

// Each pass drains hand-overs before checking. It succeeds only when no timer is pending and the
// engine reports its threads ended, polling every 2 ms; false after the timeout.
bool FocusEngineTest::settle(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    engine->drainHandOvers();
    const bool timers = host->runDueTimers();
    if (!timers && engine->isEndThreadStatus()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

FocusPoint FocusEngineTest::windowAt(double px, double py) const {
  int x = 0, y = 0, w = 0, h = 0;
  // The photo layer's bound rect gives its canvas origin, added to photo coordinates.
  Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
  // The centre of the canvas unit: both conversions then land on it.
  return engine->convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5});
}

void FocusEngineTest::strokeThroughEngine(const std::vector<cv::Point>& photoPoints) {
  // Down at the first point, dragged through the rest, up at the last; a single point gives down
  // and up at the same spot.
  engine->mouseDown(windowAt(photoPoints.front().x, photoPoints.front().y));
  for (std::size_t i = 1; i < photoPoints.size(); ++i) engine->mouseDragged(windowAt(photoPoints[i].x, photoPoints[i].y));
  engine->mouseUp(windowAt(photoPoints.back().x, photoPoints.back().y));
}

void FocusEngineTest::strokeThroughFacade(std::uint32_t colour, const std::vector<cv::Point>& photoPoints,
                                          float radiusLog) {
  // Created and configured once per test; only the radius is set on every call.
  if (!facadeBrush) {
    facadeBrush = Doc_Brush_CreateFromPackage(doc, "pen_1.bru");
    ASSERT_NE(facadeBrush, nullptr);
    Doc_Brush_SetParam(doc, facadeBrush, 4, 1);
    Doc_Brush_SetParam(doc, facadeBrush, 0, 2);
    Doc_Brush_SetParam(doc, facadeBrush, 5, 1);
  }
  Doc_Brush_SetParam(doc, facadeBrush, 3, radiusLog);
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
  Doc_BeginOneStroke(doc);
  // The first point gets a different interval from every later one.
  float interval = 5.1f;
  for (const cv::Point& p : photoPoints) {
    Doc_StrokeTo(doc, facadeBrush, colour, x + p.x, y + p.y, 1.0f, interval);
    interval = 0.01f;
  }
  Doc_EndOneStroke(doc);
}

std::vector<std::uint8_t> FocusEngineTest::readLayer(int layerID) const {
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
  // Always the photo's bounds, whatever layer is read; the zeroed buffer takes w × h × 4 bytes.
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 0);
  Doc_Layer_CopyToContinuousMemory(doc, layerID, x, y, w, h, rgba.data());
  return rgba;
}

int newestEvent(CANVAS_HANDLE doc) {
  // Flushed first so pending events count.
  Doc_Flush(doc);
  return doc->canvas->GetDatabase()->GetMaxEventIndex();
}

std::vector<int> eventClassesSince(CANVAS_HANDLE doc, int first) {
  Doc_Flush(doc);
  CDatabase* database = doc->canvas->GetDatabase();
  std::vector<int> classes;
  for (int index = first; index <= database->GetMaxEventIndex(); ++index) {
    myeventinfo event;
    // A class is kept only when the event fetched after index − 1 is numbered index, so indices
    // without an event add nothing.
    if (database->GetNextEventInfo(event, index - 1, false) > 0 && event.EventIndex == index)
      classes.push_back(event.EventClass);
  }
  return classes;
}

}  // namespace focustest

/*
 * Drives a PlaybackRun inside a panel. create gives up when no working path can be had, subscribes
 * the panel to the bar's three commands and starts playing the source file. Each tick, scheduled
 * at the step interval, advances the run. draw paints the panel first and then the run's display
 * at the panel's size. The destructor unsubscribes before it stops the run.
 */
#include "PlayPanel.h"

#include "Integer.h"
#include "Log.h"
#include "NotificationCenter.h"

PlayPanel::PlayPanel(const tools::DocCalls& calls) : m_run(std::make_unique<tools::PlaybackRun>(calls)) {
  setName("PlayPanel");
}

PlayPanel* PlayPanel::create(const std::string& documentPath, const tools::DocCalls& calls) {
  // Checked before anything is allocated, so a failure leaves nothing to release.
  if (tools::PlaybackRun::freshWorkingPath().empty()) {
    scene::log("PlayPanel: no temporary folder, no playback");
    return nullptr;
  }
  auto* panel = new PlayPanel(calls);
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  bus.addObserver(panel, &PlayPanel::playAgain, "notificationPlayAgain");
  bus.addObserver(panel, &PlayPanel::playOrPause, "notificationPlayOrPause");
  bus.addObserver(panel, &PlayPanel::speedChanged, "notificationPlaySpeedValue");
  panel->startPlayback(documentPath.c_str());
  return scene::autoreleased(panel);
}

PlayPanel::~PlayPanel() {
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  bus.removeObserver(this, "notificationPlayAgain");
  bus.removeObserver(this, "notificationPlayOrPause");
  bus.removeObserver(this, "notificationPlaySpeedValue");
  removeAllChildren(true);
  stopPlayback();
}

// The source is played in place: only the scratch document is the panel's.
void PlayPanel::startPlayback(const char* path) {
  if (path) m_strSource = path;
  // Every start, replay included, returns to speed 1, whatever speed the bar shows.
  m_nSpeed = 1;
  m_fStepInterval = 0.2f;
  // With no source, or a run that would not start, no tick is scheduled.
  if (m_strSource.empty() || !m_run->start(m_strSource, &PlayPanel::documentCallback)) return;
  scheduleTick();
}

void PlayPanel::stopPlayback() { m_run->stop(false); }

void PlayPanel::scheduleTick() {
  // Unscheduling first lets a new interval replace the running one.
  unschedule(&PlayPanel::tick);
  schedule(&PlayPanel::tick, m_fStepInterval);
}

void PlayPanel::playAgain(scene::Ref*) {
  unschedule(&PlayPanel::tick);
  stopPlayback();
  // A null path keeps m_strSource, so the same file plays from the start.
  startPlayback(nullptr);
}

void PlayPanel::playOrPause(scene::Ref*) { m_run->togglePause(); }

void PlayPanel::speedChanged(scene::Ref* speed) {
  auto* n = dynamic_cast<scene::Integer*>(speed);
  if (!n || n->value() <= 0) return;
  m_nSpeed = n->value();
  // Example: speed 8 gives 0.2 / 8 = 0.025 s a step.
  m_fStepInterval = 0.2f / float(m_nSpeed);
  if (m_run->handle()) scheduleTick();
}

void PlayPanel::tick(float) { m_run->tick(); }
void PlayPanel::postProgress() { m_run->postProgress(); }
int PlayPanel::step(int mode) { return m_run->step(mode); }

void PlayPanel::draw() {
  tools::CIPanel::draw();
  m_run->display(contentSize());
}

bool PlayPanel::takePlaybackIntoDocument(std::string* path, int* x, int* y, int* width, int* height,
                                         char* brushEntry, float* values) {
  PLAYBACK_HANDLE handle = m_run->handle();
  if (!handle) return false;
  // The out-pointers are filled by playGetState; the path handed back is the run's scratch
  // document.
  m_run->calls().playGetState(handle, nullptr, x, y, width, height, brushEntry, values);
  if (path) *path = m_run->scratchPath();
  return true;
}

// Answers 0 to every code.
int PlayPanel::documentCallback(int, int) { return 0; }

#pragma once
// One replay of a document's event log on a playback canvas, shared by the playback view and the
// playback panel: the canvas and its scratch document, the current event, pause and progress.
// Each step posts the progress on the scene bus ("notificationPlayProgressValue", 0 to 100).
//
// Working files go only into the host's temporary folder (the process's private folder), named
// "<folder>/<seconds since 1970, six decimals>.skdb" and never reusing a name that exists. The run
// removes its scratch file when it starts again and when it goes, after the canvas is destroyed
// (its writer drained and joined). Main thread only.

#include <string>

#include "DocCalls.h"
#include "Geometry.h"

namespace tools {

class PlaybackRun {
 public:
  // The playback canvas's view: its canvas is 2048 × 2048.
  static constexpr int kViewOrigin = -1024;
  static constexpr int kViewSide = 2048;

  explicit PlaybackRun(const DocCalls& calls) : m_calls(calls) {}
  ~PlaybackRun();
  PlaybackRun(const PlaybackRun&) = delete;
  PlaybackRun& operator=(const PlaybackRun&) = delete;

  // A fresh working file name in the temporary folder; "" without one.
  static std::string freshWorkingPath();

  // Destroys a canvas left from before, removes its scratch file, and makes a new canvas that
  // replays source into a fresh scratch document, from event 0, playing. An empty event log
  // has nothing to play: progress 1 at once, 100 posted. False when no canvas could be made.
  bool start(const std::string& source, DOC_CALLBACK callback);
  // Destroys the canvas (its writer drained and joined); with stopPlugin, plug-in module 2 is
  // stopped and unregistered first. The scratch document stays until the next start or the run's
  // end, so that it can be opened in between.
  void stop(bool stopPlugin);

  // One timer tick: nothing while paused or at the end, else one step and its progress.
  void tick();
  // Doc_Play_Step with the mode; a result >= 0 becomes the current event.
  int step(int mode);
  // progress = current event / event count, posted as a whole percentage.
  void postProgress();
  void togglePause() { m_bPaused = !m_bPaused; }
  // One refresh step of the canvas, then the window-sized middle of the 2048 canvas drawn over
  // the node's content, whose top edge is the window's.
  void display(scene::Size content);

  PLAYBACK_HANDLE handle() const { return m_handle; }
  const DocCalls& calls() const { return m_calls; }
  const std::string& scratchPath() const { return m_strScratch; }
  int currentEvent() const { return m_nCurrent; }
  int eventCount() const { return m_nCount; }
  bool isPaused() const { return m_bPaused; }
  float progress() const { return m_fProgress; }
  bool isFinished() const { return m_fProgress >= 1.0f; }

 private:
  void removeScratch();

  DocCalls m_calls;
  PLAYBACK_HANDLE m_handle = nullptr;
  int m_nCurrent = 0;
  int m_nCount = 0;
  bool m_bPaused = false;
  float m_fProgress = 0;
  std::string m_strScratch;
};

}  // namespace tools

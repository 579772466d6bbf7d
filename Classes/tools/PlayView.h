#pragma once
// The playback as the main view shows it: a window-sized layer that replays a private copy of the
// working document on a playback canvas, one event per timer tick, fitting the document's painted
// area into the window. It follows the playback bar's commands ("notificationPlayAgain",
// "notificationPlayOrPause", "notificationPlaySpeedValue") and takes every touch over it (touch
// priority -10), so nothing reaches the document view beneath.
//
// The owner flushes the working document before creating the view, so the copy holds every
// stroke. The copy and the scratch document live in the host's temporary folder and are removed
// when the view goes. Main thread, inside the painting view's GL context.

#include <memory>
#include <string>

#include "DocCalls.h"
#include "Layer.h"
#include "PlaybackRun.h"

class PlayView : public scene::Layer {
 public:
  static constexpr int kTouchPriority = -10;
  static constexpr int kMaxSpeed = 32;

  // The document file and the bounding rectangle of its layers (canvas coordinates). Null, with
  // one log line, when the host has no temporary folder. Autoreleased.
  static PlayView* create(const std::string& documentPath, int x, int y, int width, int height,
                          const tools::DocCalls& calls = {});
  ~PlayView() override;

  // With a path: a new private copy of it is played; without: the existing copy again.
  void startPlayback(const char* path);
  // Stops and unregisters plug-in module 2 of the playback canvas and destroys the canvas.
  void stopPlayback();

  // Bus observers.
  void playAgain(scene::Ref* = nullptr);
  void playOrPause(scene::Ref* = nullptr);
  void speedChanged(scene::Ref* speed);

  void tick(float dt);
  void postProgress();
  int step(int mode);

  void draw() override;
  bool touchBegan(scene::Touch* touch) override;

  // The played state for the document view: the scratch document and its view rectangle, the
  // brush entry (brushEntry holds DOC_STRING_MAX bytes) and the five brush settings. False
  // without a playback canvas.
  bool takePlaybackIntoDocument(std::string* path, int* x, int* y, int* width, int* height, char* brushEntry,
                                float* values);
  static int documentCallback(int code, int value);

  int speed() const { return m_nSpeed; }
  float stepInterval() const { return m_fStepInterval; }
  const std::string& copyPath() const { return m_strCopy; }
  const std::string& scratchPath() const { return m_run->scratchPath(); }
  PLAYBACK_HANDLE handle() const { return m_run->handle(); }
  int currentEvent() const { return m_run->currentEvent(); }
  int eventCount() const { return m_run->eventCount(); }
  bool isPaused() const { return m_run->isPaused(); }
  float progress() const { return m_run->progress(); }

 protected:
  PlayView(int x, int y, int width, int height, const tools::DocCalls& calls);
  bool initWithDocument(const std::string& documentPath);

 private:
  void fitView();
  void scheduleTick();

  std::unique_ptr<tools::PlaybackRun> m_run;
  int m_nSpeed = kMaxSpeed;
  float m_fStepInterval = 0.2f / kMaxSpeed;
  std::string m_strCopy;
  int m_nDocX, m_nDocY, m_nDocWidth, m_nDocHeight;
};

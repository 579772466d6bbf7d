#pragma once
// The playback in a floating panel: it replays the given document file itself (no copy) at the
// panel's own pace, speed 1 and 0.2 s a step from every start, in the unfitted 2048 view. It
// follows the same bar commands as the playback view. Nothing in the program creates one.
// Main thread, inside the painting view's GL context.

#include <memory>
#include <string>

#include "CIPanel.h"
#include "DocCalls.h"
#include "PlaybackRun.h"

class PlayPanel : public tools::CIPanel {
 public:
  // Null, with one log line, when the host has no temporary folder. Autoreleased.
  static PlayPanel* create(const std::string& documentPath, const tools::DocCalls& calls = {});
  ~PlayPanel() override;

  void startPlayback(const char* path);
  // Destroys the playback canvas.
  void stopPlayback();

  void playAgain(scene::Ref* = nullptr);
  void playOrPause(scene::Ref* = nullptr);
  void speedChanged(scene::Ref* speed);

  void tick(float dt);
  void postProgress();
  int step(int mode);

  void draw() override;

  bool takePlaybackIntoDocument(std::string* path, int* x, int* y, int* width, int* height, char* brushEntry,
                                float* values);
  static int documentCallback(int code, int value);

  int speed() const { return m_nSpeed; }
  float stepInterval() const { return m_fStepInterval; }
  const std::string& sourcePath() const { return m_strSource; }
  const std::string& scratchPath() const { return m_run->scratchPath(); }
  PLAYBACK_HANDLE handle() const { return m_run->handle(); }
  int currentEvent() const { return m_run->currentEvent(); }
  bool isPaused() const { return m_run->isPaused(); }
  float progress() const { return m_run->progress(); }

 protected:
  explicit PlayPanel(const tools::DocCalls& calls);

 private:
  void scheduleTick();

  std::unique_ptr<tools::PlaybackRun> m_run;
  int m_nSpeed = 2;
  float m_fStepInterval = 0.2f;
  std::string m_strSource;
};

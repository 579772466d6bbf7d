#pragma once
// The playback tool's property bar: slow down, replay, play or pause, speed up, take the played
// state into the document, leave; the speed label (X1 to X32) and the progress bar. It does not
// touch the playback: it posts its commands on the scene bus and shows the progress the playback
// view posts back ("notificationPlayProgressValue", 0 to 100). The owner sizes it; the controls are
// made on the first layout and placed on every one. Main thread only.

#include "CIBar.h"
#include "ControlButton.h"
#include "Label.h"
#include "ProgressTimer.h"
#include "Sprite.h"

class PlayBar : public tools::CIBar {
 public:
  static constexpr int kMaxSpeed = 32;
  // The narrowest gap between the bar's groups; a narrow bar narrows the track instead.
  static constexpr float kMinGap = 30;

  static PlayBar* create();
  bool init() override;
  ~PlayBar() override;

  void setContentSize(scene::Size size) override;

  // Observer of "notificationPlayProgressValue": an integer 0 to 100.
  void progressChanged(scene::Ref* percent);

  // The buttons' touch-up-inside actions.
  void speedDown(scene::Ref* sender = nullptr);
  void playAgain(scene::Ref* sender = nullptr);
  void playOrPause(scene::Ref* sender = nullptr);
  void speedUp(scene::Ref* sender = nullptr);
  void editPlayback(scene::Ref* sender = nullptr);
  void exitPlayback(scene::Ref* sender = nullptr);

  // Speed 32, progress 0, and playing with the play image: a new playback view always starts
  // playing, so a pause left from the last one must not show.
  void resetSpeed();

  int speed() const { return m_nSpeed; }
  bool isPlaying() const { return m_bPlaying; }
  scene::Label* speedLabel() const { return m_pSpeedLabel; }
  scene::ProgressTimer* progressBar() const { return m_pProgress; }
  scene::Sprite* track() const { return m_pTrack; }
  scene::ControlButton* replayButton() const { return m_pReplay; }
  scene::ControlButton* playPauseButton() const { return m_pPlayPause; }
  scene::ControlButton* speedUpButton() const { return m_pSpeedUp; }
  scene::ControlButton* speedDownButton() const { return m_pSpeedDown; }
  scene::ControlButton* editButton() const { return m_pEdit; }
  scene::ControlButton* exitButton() const { return m_pExit; }
  // The image the play/pause button shows now.
  const char* playPauseImage() const;

 protected:
  PlayBar() = default;

 private:
  void createControls(float width, float height);
  scene::ControlButton* makeButton(const char* image, void (PlayBar::*action)(scene::Ref*));
  void showSpeed();
  void showPlayState();

  scene::Label* m_pSpeedLabel = nullptr;
  scene::ProgressTimer* m_pProgress = nullptr;
  scene::ControlButton* m_pReplay = nullptr;
  scene::ControlButton* m_pPlayPause = nullptr;
  scene::ControlButton* m_pSpeedUp = nullptr;
  scene::ControlButton* m_pSpeedDown = nullptr;
  scene::ControlButton* m_pEdit = nullptr;
  scene::ControlButton* m_pExit = nullptr;
  scene::Sprite* m_pIcon = nullptr;
  scene::Sprite* m_pTrack = nullptr;
  int m_nSpeed = kMaxSpeed;
  bool m_bPlaying = true;
};

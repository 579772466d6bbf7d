#pragma once
// The painting view's frame loop turned by the test: the view's timer stopped and the scene clock
// stepped 1/30 s a turn, so that frame counts say what the loop drew and nothing else. Also the
// frame the loop drew last, read without drawing one (grabFramebuffer draws a new frame), and a
// frame freshly drawn from the scene as it stands, to compare with.

#include <QImage>

#include "TimeLimits.h"

class CIEAGLView;

namespace test {

class HandTurnedLoop {
 public:
  explicit HandTurnedLoop(CIEAGLView* view);
  ~HandTurnedLoop();
  HandTurnedLoop(const HandTurnedLoop&) = delete;
  HandTurnedLoop& operator=(const HandTurnedLoop&) = delete;

  // One turn of the loop and the paint it asked for: 1 when it asked for a frame (and the frame
  // was drawn), else 0. Paints Qt makes on its own (an expose when another window moves) are not
  // the loop's and do not count.
  int turn();
  // Turns until a turn asks for nothing, giving the layers' loaders a moment between turns; false
  // when frames were still asked for after `limitMs` (a loop that never falls idle).
  bool settle(int limitMs = kHangMs);
  // Frames asked for by `turns` turns.
  int framesIn(int turns);

  // The view's framebuffer as the last frame left it, RGB.
  QImage shownFrame() const;
  // A frame drawn now from the scene as it stands, RGB. It counts as a frame of the view.
  QImage freshFrame() const;

 private:
  CIEAGLView* m_view;
  double m_now = 0;
};

}  // namespace test

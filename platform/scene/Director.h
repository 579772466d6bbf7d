#pragma once
// Runs the scene: a frame loop the host ticks (every 1/30 s) with its GL context current and its
// framebuffer bound. Each frame advances actions, then timers, draws when a RenderContext is
// current, then drains the autorelease pool. Time comes from an injectable clock.
//
// A host that composes its window from the frames may advance every tick and draw only when
// needsDisplay() says the frame would differ from the one last drawn: after a running action
// stepped, a timer fired, the scene changed, a draw used a time-varying uniform, or anyone called
// setNeedsDisplay() (the host does for input, resizes and every entry into the scene from
// outside a frame; a node whose drawing still has work to do asks from its draw()).
//
// No GL header here: a Qt host includes this file.

#include <functional>

#include "ActionManager.h"
#include "Geometry.h"
#include "RefPtr.h"
#include "Scheduler.h"
#include "TouchDispatcher.h"

namespace scene {

class GLView;
class Scene;

class Director {
 public:
  // Never destroyed: the host ends the scene with purge() while its GL context is current.
  static Director& shared();

  // Seconds on any steady scale; null restores the steady clock.
  using Clock = std::function<double()>;
  void setClock(Clock clock);

  void setOpenGLView(GLView* view) { m_view = view; }
  GLView* openGLView() const { return m_view; }
  void setAnimationInterval(double seconds) { m_interval = seconds; }
  double animationInterval() const { return m_interval; }

  // The current RenderContext's window size, else the view's frame size.
  Size winSize() const;
  Size visibleSize() const { return winSize(); }
  Point visibleOrigin() const { return {0, 0}; }
  // View points (y down) to window points (y up).
  Point convertToGL(Point viewPoint) const;

  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  Scene* runningScene() const { return m_scene.get(); }

  // One frame: advance(), drawScene() and the pool drained; the first frame after runWithScene
  // or startAnimation has dt 0.
  void mainLoop();
  // A frame's time without drawing: a requested purge, else actions then timers. False when the
  // frame ended there (purged, or not animating).
  bool advance();
  // Draws the scene when a RenderContext is current; the frame is then no longer due, unless the
  // drawing itself asks for the next one.
  void drawScene();
  // The next frame would show other pixels than the last one drawn.
  void setNeedsDisplay() { m_needsDisplay = true; }
  bool needsDisplay() const { return m_needsDisplay; }
  void startAnimation();
  void stopAnimation() { m_animating = false; }
  bool isAnimating() const { return m_animating; }
  // Seconds of frame time since the scene started.
  double totalTime() const { return m_totalTime; }

  // purge() at the next mainLoop.
  void end() { m_purgeRequested = true; }
  // The scene exits and goes; timers, actions, touch delegates and observers are dropped,
  // the texture cache emptied and the pool drained.
  void purge();

  Scheduler& scheduler() { return m_scheduler; }
  ActionManager& actionManager() { return m_actions; }
  TouchDispatcher& touchDispatcher() { return m_touches; }

 private:
  Director() = default;
  void setScene(Scene* scene);

  Clock m_clock;
  GLView* m_view = nullptr;
  double m_interval = 1.0 / 30;
  RefPtr<Scene> m_scene;
  Scheduler m_scheduler;
  ActionManager m_actions;
  TouchDispatcher m_touches;
  bool m_animating = true;
  bool m_firstFrame = true;
  bool m_purgeRequested = false;
  bool m_needsDisplay = true;
  double m_lastTime = 0;
  double m_totalTime = 0;
};

}  // namespace scene

#pragma once
// Runs the scene: a frame loop the host ticks (every 1/30 s) with its GL context current and its
// framebuffer bound. Each frame advances actions, then timers, draws when a RenderContext is
// current, then drains the autorelease pool. Time comes from an injectable clock.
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

  // One frame; the first after runWithScene or startAnimation has dt 0.
  void mainLoop();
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
  void draw();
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
  double m_lastTime = 0;
  double m_totalTime = 0;
};

}  // namespace scene

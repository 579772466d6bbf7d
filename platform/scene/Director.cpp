/*
 * Steps and draws the one running scene. advance() moves frame time and ticks actions and timers.
 * drawScene() sets the GL state and visits the scene. mainLoop() runs both and then drains the
 * autorelease pool, and purge() tears everything down. m_needsDisplay is raised by scene changes,
 * by actions or timers that ran and by time-varying draws, and it is cleared only when a frame is
 * drawn.
 */
#include "Director.h"

#include <epoxy/gl.h>

#include <chrono>

#include "AutoreleasePool.h"
#include "GLState.h"
#include "GLView.h"
#include "NotificationCenter.h"
#include "RenderContext.h"
#include "Scene.h"
#include "TextureCache.h"

namespace scene {

namespace {
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Director& Director::shared() {
  static auto* director = new Director;
  return *director;
}

void Director::setClock(Clock clock) {
  m_clock = std::move(clock);
  m_firstFrame = true;
}

Size Director::winSize() const {
  if (const RenderContext* context = RenderContext::current()) return context->windowSize();
  return m_view ? m_view->frameSize() : Size{};
}

Point Director::convertToGL(Point viewPoint) const { return {viewPoint.x, winSize().height - viewPoint.y}; }

void Director::setScene(Scene* scene) {
  // The old scene is held here so it stays alive through its onExit and cleanup; the new one is
  // already in m_scene when the old exits.
  RefPtr<Scene> old = m_scene;
  m_scene = RefPtr<Scene>(scene);
  if (old) {
    old->onExit();
    old->cleanup();
  }
  if (m_scene) m_scene->onEnter();
  m_needsDisplay = true;
}

void Director::runWithScene(Scene* scene) {
  setScene(scene);
  startAnimation();
}

void Director::replaceScene(Scene* scene) { setScene(scene); }

void Director::startAnimation() {
  m_animating = true;
  m_firstFrame = true;
  m_needsDisplay = true;
}

void Director::mainLoop() {
  if (!advance()) return;
  drawScene();
  AutoreleasePool::shared().drain();
}

bool Director::advance() {
  if (m_purgeRequested) {
    purge();
    return false;
  }
  if (!m_animating) return false;
  const double now = m_clock ? m_clock() : steadySeconds();
  // dt is 0 on the first frame and never negative: readings of 10.000 then 10.033 give 0.033, and
  // a clock that steps back gives 0.
  const double dt = m_firstFrame ? 0 : std::max(0.0, now - m_lastTime);
  m_firstFrame = false;
  m_lastTime = now;
  m_totalTime += dt;

  // What an action or a timer changes is not tracked: either running makes the frame due.
  if (m_actions.update(float(dt))) m_needsDisplay = true;
  if (m_scheduler.update(float(dt))) m_needsDisplay = true;
  return true;
}

void Director::drawScene() {
  RenderContext* context = RenderContext::current();
  if (!context) return;
  m_needsDisplay = false;
  context->takeTimeVaryingDraws();  // drawn into targets between frames: not this frame's
  gl::invalidateStateCache();
  context->setTime(m_totalTime);
  context->applyWindowProjection();
  glEnable(GL_BLEND);
  // Blending for premultiplied alpha: the source adds as it is, and the destination keeps 1 minus
  // the source alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (m_scene) m_scene->visit();
  // A program fed the time or random numbers draws other pixels in the next frame.
  if (context->takeTimeVaryingDraws()) m_needsDisplay = true;
}

void Director::purge() {
  m_purgeRequested = false;
  // The scene leaves m_scene before its onExit, so runningScene() is already null inside it; the
  // local reference keeps it alive until its exit and cleanup are done.
  RefPtr<Scene> scene = m_scene;
  m_scene.reset();
  if (scene) {
    scene->onExit();
    scene->cleanup();
  }
  scene.reset();
  m_actions.removeAllActions();
  m_scheduler.unscheduleAll();
  m_touches.removeAllDelegates();
  if (m_view) m_view->dropTouches();
  NotificationCenter::shared().clear();
  TextureCache::shared().removeAll();
  AutoreleasePool::shared().drain();
  // Frame time restarts, the next frame gets dt 0, and that frame is due to draw.
  m_totalTime = 0;
  m_firstFrame = true;
  m_needsDisplay = true;
}

}  // namespace scene

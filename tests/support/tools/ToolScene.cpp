/*
 * Drives the shared director by hand. The constructor attaches the view and a clock that reads
 * m_now, runs one scene and performs frame 0. Each step advances the clock and runs one main loop.
 * The destructor purges the director and detaches the view and the clock before the EGL window
 * goes.
 */
#include "ToolScene.h"

#include "EglWindow.h"
#include "RenderContext.h"

namespace tooltest {

ToolScene::ToolScene(scene::Size window, bool eglWindow) : m_window(window) {
  if (eglWindow) m_egl = std::make_unique<test::EglWindow>(int(window.width), int(window.height));
  m_view.setFrameSize(window.width, window.height);
  scene::Director& d = director();
  d.setOpenGLView(&m_view);
  // The director reads time only through this lambda, so frames advance exactly by the dt passed
  // to step.
  d.setClock([this] { return m_now; });
  m_scene = scene::Scene::create();
  d.runWithScene(m_scene);
  if (m_egl) m_egl->bind();
  d.mainLoop();
}

ToolScene::~ToolScene() {
  scene::Director& d = director();
  d.purge();
  d.setOpenGLView(nullptr);
  d.setClock(nullptr);
  m_egl.reset();
}

void ToolScene::step(double dt) {
  ++m_frames;
  m_now += dt;
  if (m_egl) m_egl->bind();
  director().mainLoop();
}

void ToolScene::stepTo(int frame) {
  while (m_frames < frame) step();
}

void ToolScene::run(double seconds) {
  // The 1e-9 slack keeps rounding from adding an extra frame, so run(1) stops after 30 steps of
  // 1/30 s.
  const double end = m_now + seconds - 1e-9;
  while (m_now < end) step();
}

}  // namespace tooltest

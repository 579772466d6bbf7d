#pragma once
// A running scene for the painting tools' tests: a window of the given size in points, a clock
// stepped by hand, frame 0 done. With an EGL window the frames also draw (no X needed); without
// one visit draws nothing and calls no GL. The director is purged when the scene goes.

#include <memory>

#include "Director.h"
#include "GLView.h"
#include "Geometry.h"
#include "Scene.h"

namespace test {
class EglWindow;
}

namespace tooltest {

class ToolScene {
 public:
  explicit ToolScene(scene::Size window = {800, 600}, bool eglWindow = false);
  ~ToolScene();
  ToolScene(const ToolScene&) = delete;
  ToolScene& operator=(const ToolScene&) = delete;

  // One frame of dt seconds; frames() counts them from 1.
  void step(double dt = 1.0 / 30);
  void stepTo(int frame);
  // Frames of 1/30 s until `seconds` have passed.
  void run(double seconds);

  scene::Director& director() { return scene::Director::shared(); }
  scene::GLView& view() { return m_view; }
  scene::Scene* root() const { return m_scene; }
  scene::Size windowSize() const { return m_window; }
  int frames() const { return m_frames; }
  double now() const { return m_now; }
  // Null without one.
  test::EglWindow* eglWindow() const { return m_egl.get(); }

 private:
  scene::Size m_window;
  std::unique_ptr<test::EglWindow> m_egl;
  scene::GLView m_view;
  scene::Scene* m_scene = nullptr;
  double m_now = 0;
  int m_frames = 0;
};

}  // namespace tooltest

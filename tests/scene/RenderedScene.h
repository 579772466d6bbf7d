#pragma once
// A running scene drawn into a 200 × 100 EGL window with the clock stopped at 0, for the scene
// layer's pixel tests: build the nodes under `scene`, call frame(), read window.pixel(x, y).

#include <gtest/gtest.h>

#include "Director.h"
#include "EglWindow.h"
#include "GLView.h"
#include "Scene.h"

namespace scenetest {

class RenderedScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    view.setFrameSize(200, 100);
    director.setOpenGLView(&view);
    director.setClock([] { return 0.0; });
    scene = scene::Scene::create();
    director.runWithScene(scene);
  }
  void TearDown() override {
    director.purge();
    director.setOpenGLView(nullptr);
    director.setClock(nullptr);
  }
  // Draws one frame into the window and leaves the window's context current for reading it.
  void frame() {
    window.bind();
    director.mainLoop();
    window.bind();
  }

  test::EglWindow window{200, 100};
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
  scene::Scene* scene = nullptr;
};

}  // namespace scenetest

#pragma once
// A running scene without GL: a 800 × 600 view, a clock the test steps by hand, frame 0 done.

#include <gtest/gtest.h>

#include "Director.h"
#include "GLView.h"
#include "Scene.h"

namespace scenetest {

class HeadlessScene : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setFrameSize(800, 600);
    director.setOpenGLView(&view);
    director.setClock([this] { return now; });
    scene = scene::Scene::create();
    director.runWithScene(scene);
    director.mainLoop();
  }
  void TearDown() override {
    director.purge();
    director.setOpenGLView(nullptr);
    director.setClock(nullptr);
  }
  // One frame of dt seconds; frames counts them from 1.
  void step(double dt = 1.0 / 30) {
    ++frames;
    now += dt;
    director.mainLoop();
  }
  void stepTo(int frame) {
    while (frames < frame) step();
  }

  scene::Director& director = scene::Director::shared();
  scene::GLView view;
  scene::Scene* scene = nullptr;
  double now = 0;
  int frames = 0;
};

}  // namespace scenetest

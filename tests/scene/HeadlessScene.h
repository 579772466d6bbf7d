#pragma once
// A running scene without GL for the scene layer's own tests: the shared tool scene (800 × 600,
// clock stepped by hand, frame 0 done) under the names these tests use.

#include <gtest/gtest.h>

#include "ToolScene.h"

namespace scenetest {

class HeadlessScene : public ::testing::Test {
 protected:
  // One frame of dt seconds; frames counts them from 1.
  void step(double dt = 1.0 / 30) {
    ++frames;  // callbacks of the frame read its number
    tool.step(dt);
  }
  void stepTo(int frame) {
    while (frames < frame) step();
  }

  tooltest::ToolScene tool;
  scene::Director& director = tool.director();
  scene::GLView& view = tool.view();
  scene::Scene* scene = tool.root();
  int frames = 0;
};

}  // namespace scenetest

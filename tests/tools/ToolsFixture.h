#pragma once
// A running scene over the built interface pictures, with the shell seams recorded.

#include <gtest/gtest.h>

#include "InterfaceRoot.h"
#include "RecordingToolHost.h"
#include "ToolScene.h"
#include "TouchDriver.h"

namespace tooltest {

template <int Width = 800, int Height = 600>
class ToolsFixture : public ::testing::Test {
 protected:
  InterfaceRoot resources;
  RecordingToolHost host;
  ToolScene tool{{float(Width), float(Height)}};
  TouchDriver touches{tool.view()};
  scene::Scene* root = tool.root();
};

}  // namespace tooltest

/*
 * Steps a headless scene by fixed amounts and checks scene actions. A MoveTo is traced step by
 * step, a Sequence ends in a CallFunc, a repeating Blink is stopped by removal with cleanup, and
 * an invisible node still runs its actions. Caller holds a pointer to the fixture's frame counter,
 * so done() records the frame it ran on.
 */
#include <gtest/gtest.h>

#include "Blink.h"
#include "CallFunc.h"
#include "HeadlessScene.h"
#include "MoveTo.h"
#include "Node.h"
#include "RepeatForever.h"
#include "Sequence.h"

namespace {

struct Caller : scene::Node {
  static Caller* create(const int* frame) {
    auto* c = new Caller;
    c->frame = frame;
    return scene::autoreleased(c);
  }
  // Caller stores the value of the frame counter at the moment of the call, not the pointer.
  void done() { calls.push_back(*frame); }
  const int* frame = nullptr;
  std::vector<int> calls;
};

using SceneActions = scenetest::HeadlessScene;

}  // namespace

TEST_F(SceneActions, MoveToStartsAtItsFirstStepAndEnds) {
  scene::Node* node = scene::Node::create();
  scene->addChild(node);
  node->runAction(scene::MoveTo::create(0.5f, {100, 0}));
  for (float x : {25.0f, 50.0f, 75.0f, 100.0f}) {
    // A 0.5 s move over four 0.125 s steps advances 25 per step, so the first step already moves
    // the node off its start.
    step(0.125);
    EXPECT_FLOAT_EQ(node->position().x, x);
  }
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(SceneActions, SequenceCallsOnTheFrameTheMoveEnds) {
  Caller* caller = Caller::create(&frames);
  scene->addChild(caller);
  caller->runAction(scene::Sequence::create(
      {scene::MoveTo::create(0.5f, {10, 10}), scene::CallFunc::create(caller, &Caller::done)}));
  stepTo(30);
  // The call must land on frame 15, the frame on which the half-second move finishes, and not one
  // frame later.
  EXPECT_EQ(caller->calls, std::vector<int>{15});
  EXPECT_EQ(caller->numberOfRunningActions(), 0u);
}

TEST_F(SceneActions, BlinkForeverUntilRemovedWithCleanup) {
  scene::Node* node = scene::Node::create();
  scene->addChild(node);
  node->runAction(scene::RepeatForever::create(scene::Blink::create(1.0f, 1)));
  // The 1 s single blink is traced at 0.25 s (hidden), 0.75 s (shown) and 1.25 s (hidden again in
  // its second repetition).
  step(0.25);
  EXPECT_FALSE(node->isVisible());
  step(0.5);
  EXPECT_TRUE(node->isVisible());
  step(0.5);
  EXPECT_FALSE(node->isVisible());
  // The retain keeps the node alive after removal, so the test can check that removal with cleanup
  // stopped the action and left the node visible.
  node->retain();
  node->removeFromParent(true);
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  node->release();
}

TEST_F(SceneActions, InvisibleNodesStillRunActions) {
  scene::Node* node = scene::Node::create();
  node->setVisible(false);
  scene->addChild(node);
  node->runAction(scene::MoveTo::create(0.1f, {10, 0}));
  stepTo(3);
  EXPECT_FLOAT_EQ(node->position().x, 10);
}

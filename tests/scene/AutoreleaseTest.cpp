/*
 * Checks reference counting against the per-frame autorelease drain. Objects from create() die at
 * the next step unless retained, objects from new need an explicit release, and a node tree
 * deletes each node once when its root is released. A Set posted as a notification reaches its
 * observer and dies only after the frame. g_deleted counts destructor runs.
 */
#include <gtest/gtest.h>

#include "HeadlessScene.h"
#include "Node.h"
#include "NotificationCenter.h"
#include "Set.h"
#include "Touch.h"

namespace {

int g_deleted = 0;

struct Counted : scene::Node {
  static Counted* create() { return scene::autoreleased(new Counted); }
  // This object is not autoreleased, so the caller owns its single reference and must release it.
  static Counted* createOwned() { return new Counted; }
  ~Counted() override { ++g_deleted; }
};

struct CountedTouch : scene::Touch {
  // The test expects location() to report the third argument, {100, 50}.
  CountedTouch() : Touch(7, {100, 550}, {100, 50}) {}
  ~CountedTouch() override { ++g_deleted; }
};

struct RightMouse {
  scene::Point location;
  std::size_t count = 0;
  void onDown(scene::Ref* object) {
    auto* set = dynamic_cast<scene::Set*>(object);
    // A payload that is not a Set leaves count at zero and the location unchanged.
    count = set ? set->count() : 0;
    if (set) location = static_cast<scene::Touch*>(set->anyObject())->location();
  }
};

class SceneAutorelease : public scenetest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    // The counter is reset after the base setup so that deletions during setup are not counted.
    g_deleted = 0;
  }
};

}  // namespace

TEST_F(SceneAutorelease, CreatedObjectGoesWithTheNextFrame) {
  Counted* object = Counted::create();
  EXPECT_EQ(object->referenceCount(), 1u);
  step();
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(SceneAutorelease, RetainedAndOwnedObjectsSurviveTheDrain) {
  Counted* retained = Counted::create();
  retained->retain();
  Counted* owned = Counted::createOwned();
  step();
  EXPECT_EQ(g_deleted, 0);
  // After the drain the autoreleased object's count is back to 1, the reference taken by the
  // explicit retain.
  EXPECT_EQ(retained->referenceCount(), 1u);
  EXPECT_EQ(owned->referenceCount(), 1u);
  retained->release();
  owned->release();
  EXPECT_EQ(g_deleted, 2);
}

TEST_F(SceneAutorelease, ReleasingATreeDeletesEachNodeOnce) {
  Counted* root = Counted::createOwned();
  Counted* child = Counted::create();
  root->addChild(child);
  child->addChild(Counted::create());
  // The -1 is a z-order; the child is still retained by its parent like the others.
  root->addChild(Counted::create(), -1);
  step();
  EXPECT_EQ(g_deleted, 0);
  root->release();
  // Four deletions cover the root, its child, the grandchild and the second child; addChild's
  // retains kept the autoreleased children through the drain.
  EXPECT_EQ(g_deleted, 4);
}

TEST_F(SceneAutorelease, RightButtonSetReachesItsObserverAndGoesAfterTheFrame) {
  RightMouse observer;
  scene::NotificationCenter::shared().addObserver(&observer, &RightMouse::onDown, "notificationRightMouseDown");
  scene::Set* set = scene::Set::create();
  auto* touch = new CountedTouch;
  set->add(touch);
  touch->release();  // the set holds the only reference
  scene::NotificationCenter::shared().post("notificationRightMouseDown", set);
  EXPECT_EQ(observer.count, 1u);
  EXPECT_EQ(observer.location, (scene::Point{100, 50}));
  // The observer has read the set, but the touch lives on until the drain at the next step.
  EXPECT_EQ(g_deleted, 0);
  step();
  EXPECT_EQ(g_deleted, 1);
}

/*
 * Drives touch dispatch in a headless scene through the view's began, moved and ended handlers,
 * and reads the order of delivery from one shared log. Recorder delegates append "name.callback"
 * to g_log, which SetUp clears, and claim a touch at began only when built to. The SceneTouch
 * fixture registers them as targeted delegates with a priority and a swallow flag, then sends
 * single-touch presses, drags and releases. The last three tests put a ControlButton in the scene
 * and check the events it sends to a ButtonTarget and its highlight.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlButton.h"
#include "HeadlessScene.h"
#include "Set.h"
#include "Touch.h"
#include "TouchDelegate.h"
#include "TouchDispatcher.h"

namespace {

// Shared by every Recorder, so one vector holds the interleaved order of calls across all
// delegates.
std::vector<std::string> g_log;

// A delegate that logs its calls and claims (or not) at began.
struct Recorder : scene::Ref, scene::TouchDelegate {
  static Recorder* create(std::string name, bool claims = false) {
    auto* r = new Recorder;
    r->name = std::move(name);
    r->claims = claims;
    return scene::autoreleased(r);
  }
  // Logs, keeps the touch's window location, then runs onBegan so a test can change the dispatcher
  // in the middle of a dispatch; the return value decides whether this delegate later gets moved
  // and ended.
  bool touchBegan(scene::Touch* touch) override {
    g_log.push_back(name + ".began");
    location = touch->location();
    if (onBegan) onBegan();
    return claims;
  }
  void touchMoved(scene::Touch*) override { g_log.push_back(name + ".moved"); }
  void touchEnded(scene::Touch*) override { g_log.push_back(name + ".ended"); }
  void touchesBegan(scene::Set*) override { g_log.push_back(name + ".set-began"); }
  void touchesMoved(scene::Set*) override { g_log.push_back(name + ".set-moved"); }
  void touchesEnded(scene::Set*) override { g_log.push_back(name + ".set-ended"); }

  std::string name;
  bool claims = false;
  scene::Point location;
  std::function<void()> onBegan;
};

struct ButtonTarget {
  std::vector<unsigned> events;
  void onEvent(scene::Ref*, unsigned event) { events.push_back(event); }
};

class SceneTouch : public scenetest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    g_log.clear();
  }
  // By default a delegate does not claim but does swallow; such a delegate sees only began and
  // passes the touch on, as A, m2 and p0 do in the ladder.
  Recorder* targeted(const std::string& name, int priority, bool claims = false, bool swallows = true) {
    Recorder* r = Recorder::create(name, claims);
    dispatcher().addTargetedDelegate(r, priority, swallows);
    return r;
  }
  scene::TouchDispatcher& dispatcher() { return director.touchDispatcher(); }
  void press(int id, float x, float y) { view.handleTouchesBegan(std::vector{id}, std::vector{x}, std::vector{y}); }
  void drag(int id, float x, float y) { view.handleTouchesMoved(std::vector{id}, std::vector{x}, std::vector{y}); }
  void release(int id, float x, float y) { view.handleTouchesEnded(std::vector{id}, std::vector{x}, std::vector{y}); }
  void tap(float x, float y) {
    press(1, x, y);
    drag(1, x, y);
    release(1, x, y);
  }
  // The five targeted delegates of the priority ladder; B is the newer of the two at -10.
  Recorder* ladder(bool bClaims, bool bSwallows) {
    targeted("p0", 0);
    targeted("m2", -2);
    targeted("m12", -12);
    targeted("A", -10);
    return targeted("B", -10, bClaims, bSwallows);
  }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(SceneTouch, LowerPriorityFirstNewestFirstAmongEquals) {
  ladder(false, false);
  press(1, 10, 10);
  EXPECT_EQ(g_log, (Log{"m12.began", "B.began", "A.began", "m2.began", "p0.began"}));
}

TEST_F(SceneTouch, SwallowingClaimerTakesTheWholeTouch) {
  ladder(true, true);
  dispatcher().addStandardDelegate(Recorder::create("std"), 0);
  tap(10, 10);
  // m12 comes before B and still sees began; once B claims and swallows, no later delegate hears
  // of the touch, the standard one included, and moved and ended go to B alone.
  EXPECT_EQ(g_log, (Log{"m12.began", "B.began", "B.moved", "B.ended"}));
}

TEST_F(SceneTouch, ClaimWithoutSwallowingLetsTheRestSeeIt) {
  ladder(true, false);
  dispatcher().addStandardDelegate(Recorder::create("std"), 0);
  press(1, 10, 10);
  release(1, 10, 10);
  // B claims without swallowing: every targeted delegate and then the standard one see the start,
  // but among the targeted ones only B gets the end.
  EXPECT_EQ(g_log, (Log{"m12.began", "B.began", "A.began", "m2.began", "p0.began", "std.set-began", "B.ended",
                        "std.set-ended"}));
}

TEST_F(SceneTouch, ChangesDuringADispatchTakeEffectAfterIt) {
  Recorder* first = targeted("first", -5);
  Recorder* victim = targeted("victim", 5);
  Recorder* added = Recorder::create("added");
  // Runs inside the first began: the tap logs only first.began, so neither victim nor added hears
  // that touch, and the next press reaches added after first.
  first->onBegan = [&] {
    dispatcher().removeDelegate(victim);
    dispatcher().addTargetedDelegate(added, 0, true);
    first->onBegan = nullptr;
  };
  tap(10, 10);
  EXPECT_EQ(g_log, Log{"first.began"});
  g_log.clear();
  press(2, 10, 10);
  EXPECT_EQ(g_log, (Log{"first.began", "added.began"}));
}

TEST_F(SceneTouch, ViewPointsBecomeWindowPointsAndUnknownIdsAreIgnored) {
  view.setFrameSize(800, 600);
  Recorder* r = targeted("r", 0, true);
  // In the 800 × 600 view y flips: view (100, 550) is window (100, 600 - 550 = 50).
  press(1, 100, 550);
  EXPECT_EQ(r->location, (scene::Point{100, 50}));
  press(1, 5, 5);   // already down
  drag(9, 5, 5);    // never down
  release(9, 5, 5);
  EXPECT_EQ(g_log, Log{"r.began"});
}

namespace {

// A 100 × 40 button centred on window point (200, 300); target.events collects every event number
// it sends.
scene::ControlButton* makeButton(scene::Node* parent, ButtonTarget& target) {
  auto* button = scene::ControlButton::create();
  button->setPreferredSize({100, 40});
  button->setPosition({200, 300});  // anchor (0.5, 0.5): covers (150, 280) to (250, 320)
  button->addTarget(&target, &ButtonTarget::onEvent, 0xffff);
  parent->addChild(button);
  return button;
}

}  // namespace

TEST_F(SceneTouch, ButtonTappedAtItsCentreSendsUpInsideOnce) {
  ButtonTarget target;
  scene::ControlButton* button = makeButton(scene, target);
  tap(200, 600 - 300);
  EXPECT_EQ(target.events, (std::vector<unsigned>{1, 2, 32}));
  EXPECT_FALSE(button->isHighlighted());
}

TEST_F(SceneTouch, ButtonReleasedOutsideSendsUpOutside) {
  ButtonTarget target;
  scene::ControlButton* button = makeButton(scene, target);
  press(1, 150, 600 - 280);  // the corner: edges count
  EXPECT_TRUE(button->isHighlighted());
  // View (400, 100) is window (400, 500), outside 150–250 by 280–320, so the highlight goes off
  // before the release.
  drag(1, 400, 100);
  EXPECT_FALSE(button->isHighlighted());
  release(1, 400, 100);
  EXPECT_EQ(target.events, (std::vector<unsigned>{1, 16, 64}));
}

TEST_F(SceneTouch, ButtonUnderAnInvisibleParentClaimsNothing) {
  ButtonTarget target;
  scene::Node* parent = scene::Node::create();
  scene->addChild(parent);
  makeButton(parent, target);
  Recorder* behind = targeted("behind", 10, true);
  parent->setVisible(false);
  // View (200, 300) is the button's centre in window points too, yet the touch passes to behind,
  // which claims it at priority 10.
  tap(200, 300);
  EXPECT_TRUE(target.events.empty());
  EXPECT_EQ(behind->name, "behind");
  EXPECT_EQ(g_log, (Log{"behind.began", "behind.moved", "behind.ended"}));
}

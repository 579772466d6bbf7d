// When the director says a frame is due: a host that draws only due frames shows every change of
// the scene and draws nothing while the scene stands still.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

#include "CallFunc.h"
#include "MoveTo.h"
#include "Program.h"
#include "RenderedScene.h"

namespace {

// Asks for the next frame from its drawing, as a node with work left does.
class AskingNode : public scene::Node {
 public:
  static AskingNode* create() { return scene::autoreleased(new AskingNode); }
  void draw() override { scene::Director::shared().setNeedsDisplay(); }
};

// Draws with a program that reads the time.
class TimedNode : public scene::Node {
 public:
  static TimedNode* create() { return scene::autoreleased(new TimedNode); }
  void draw() override {
    if (!m_program) {
      m_program = scene::Program::fromSources(
          "attribute vec4 a_position;\nvarying vec4 v_time;\n"
          "void main() { gl_Position = CC_MVPMatrix * a_position; v_time = CC_Time; }\n",
          "varying vec4 v_time;\nvoid main() { gl_FragColor = v_time; }\n");
      m_program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
      m_program->link();
    }
    m_program->use();
    m_program->setBuiltinUniforms();
  }

 private:
  std::shared_ptr<scene::Program> m_program;
};

class Ticker : public scene::Node {
 public:
  static Ticker* create() { return scene::autoreleased(new Ticker); }
  void tick(float) {}
  void once() {}
};

struct DueCase {
  const char* name;
  // Set up before the frame that settles the scene, then changed after it.
  std::function<void(scene::Scene*)> before;
  std::function<void(scene::Scene*)> after;
  bool due;
  bool dueAfterDrawing;  // the change goes on
};

void none(scene::Scene*) {}

const DueCase kCases[] = {
    {"NothingChanged", none, none, false, false},
    {"ActionRunning",
     [](scene::Scene* s) {
       scene::Node* node = scene::Node::create();
       s->addChild(node);
       node->runAction(scene::MoveTo::create(10, {50, 50}));
     },
     none, true, true},
    {"ActionOfANodeOffStage",
     [](scene::Scene*) {
       // Kept alive by the running action, which waits for the node to enter the stage.
       scene::Node::create()->runAction(scene::MoveTo::create(10, {50, 50}));
     },
     none, false, false},
    {"ActionThatEndedInTheSettlingFrame",
     [](scene::Scene* s) {
       Ticker* ticker = Ticker::create();
       s->addChild(ticker);
       ticker->runAction(scene::CallFunc::create(ticker, &Ticker::once));
     },
     none, false, false},
    {"TimerFired",
     [](scene::Scene* s) {
       Ticker* ticker = Ticker::create();
       s->addChild(ticker);
       ticker->schedule(&Ticker::tick);
     },
     none, true, true},
    {"TimerNotYetDue",
     [](scene::Scene* s) {
       Ticker* ticker = Ticker::create();
       s->addChild(ticker);
       ticker->scheduleOnce(&Ticker::tick, 5);
     },
     none, false, false},
    {"AskedFromOutside", none, [](scene::Scene*) { scene::Director::shared().setNeedsDisplay(); }, true, false},
    {"SceneReplaced", none, [](scene::Scene*) { scene::Director::shared().replaceScene(scene::Scene::create()); },
     true, false},
    {"DrawingAskedForTheNext", [](scene::Scene* s) { s->addChild(AskingNode::create()); }, none, true, true},
    {"DrawnWithTheTime", [](scene::Scene* s) { s->addChild(TimedNode::create()); }, none, true, true},
};

void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class SceneFrameDue : public scenetest::RenderedScene, public testing::WithParamInterface<DueCase> {};

TEST_P(SceneFrameDue, AfterAFrameTheNextIsDueOnlyWhenTheSceneChanged) {
  const DueCase& c = GetParam();
  // The first frame of a scene is due.
  EXPECT_TRUE(director.needsDisplay());
  c.before(scene);
  frame();
  c.after(scene);
  ASSERT_TRUE(director.advance());
  EXPECT_EQ(director.needsDisplay(), c.due);
  window.bind();
  director.drawScene();
  // A drawn frame is no longer due; only what keeps changing asks again.
  ASSERT_TRUE(director.advance());
  EXPECT_EQ(director.needsDisplay(), c.dueAfterDrawing);
}

INSTANTIATE_TEST_SUITE_P(Changes, SceneFrameDue, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DueCase>& info) { return std::string(info.param.name); });

}  // namespace

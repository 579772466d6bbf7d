/*
 * Checks EditBox over an in-memory native text field. User typing raises delegate callbacks while
 * setText does not, a tap opens the field, and the field's rectangle follows the box in view
 * points. The field hides with a hidden ancestor or on removal, and decimal mode filters its
 * input. SetUp puts the box at (20, 10) inside a parent at (100, 50) and steps once so the field
 * is placed before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditBox.h"
#include "HeadlessScene.h"
#include "TestPictures.h"
#include "TouchDriver.h"

namespace {

struct EditLog : scene::EditBoxDelegate {
  std::vector<std::string> events;
  void editBoxEditingDidBegin(scene::EditBox*) override { events.push_back("begin"); }
  void editBoxEditingDidEnd(scene::EditBox*) override { events.push_back("end"); }
  void editBoxTextChanged(scene::EditBox*, const std::string& text) override { events.push_back("changed " + text); }
  void editBoxReturn(scene::EditBox*) override { events.push_back("return"); }
};

class SceneEditBox : public scenetest::HeadlessScene {
 protected:
  void SetUp() override {
    parent = scene::Node::create();
    parent->setPosition(scene::Point{100, 50});
    scene->addChild(parent);
    box = scene::EditBox::create({120, 30}, tooltest::plainScale9(10, 10));
    box->setAnchorPoint({0, 0});
    box->setPosition(scene::Point{20, 10});
    box->setDelegate(&log);
    parent->addChild(box);
    // The step lets the box place and show its native field before the test reads it.
    step();
  }
  // A dynamic_cast to a reference throws std::bad_cast if the native field is of another type.
  scene::MemoryTextField& field() { return dynamic_cast<scene::MemoryTextField&>(*box->nativeField()); }

  scene::Node* parent = nullptr;
  scene::EditBox* box = nullptr;
  EditLog log;
  tooltest::TouchDriver touches{view};
};

TEST_F(SceneEditBox, UserEditsRaiseChangedButSetTextDoesNot) {
  box->setText("x");
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(box->text(), "x");
  box->openKeyboard();
  field().type("4");
  // Each typed string replaces the text, and each one raises a single "changed" with the full new
  // text.
  field().type("45");
  field().pressReturn();
  field().finish();
  EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "changed 4", "changed 45", "return", "end"}));
  EXPECT_EQ(box->text(), "45");
}

TEST_F(SceneEditBox, TapInsideOpensTheField) {
  // The box covers window x 120–240 and y 60–90, so (150, 70) lands inside it.
  touches.tap(150, 70);
  EXPECT_TRUE(field().isOpen());
  EXPECT_EQ(log.events, std::vector<std::string>{"begin"});
}

TEST_F(SceneEditBox, FieldFollowsTheBoxInViewPoints) {
  // Window (120, 60) to (240, 90) is view y 600 - 90 = 510 at the top.
  EXPECT_TRUE(field().isShown());
  EXPECT_EQ(field().rect(), scene::Rect(120, 510, 120, 30));
  parent->setPosition(scene::Point{200, 150});
  step();
  // Moving the parent by (100, 100) moves the field right by 100 and up by 100, so its top goes
  // from view y 510 to 410.
  EXPECT_EQ(field().rect(), scene::Rect(220, 410, 120, 30));
}

TEST_F(SceneEditBox, HiddenAncestorOrRemovalHidesTheField) {
  parent->setVisible(false);
  step();
  EXPECT_FALSE(field().isShown());
  parent->setVisible(true);
  step();
  EXPECT_TRUE(field().isShown());
  box->retain();
  // Removal hides the field at once, without a step; the retain keeps the box alive to check it.
  box->removeFromParent(false);
  EXPECT_FALSE(field().isShown());
  box->release();
}

TEST_F(SceneEditBox, DecimalModeTakesCLocaleNumbersOnly) {
  box->setInputMode(scene::EditBox::kInputModeDecimal);
  // type() reports whether the input was accepted; a comma decimal and letters are refused,
  // leaving "-4.5" and a single changed event.
  EXPECT_TRUE(field().type("-4.5"));
  EXPECT_FALSE(field().type("4,5"));
  EXPECT_FALSE(field().type("a"));
  EXPECT_EQ(box->text(), "-4.5");
  EXPECT_EQ(log.events, std::vector<std::string>{"changed -4.5"});
}

}  // namespace

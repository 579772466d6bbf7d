// The transform bar: the box and the slider following each other, Apply and Cancel, the reset.

#include "FakeDrawView.h"
#include "NotificationCenter.h"
#include "ToolsFixture.h"
#include "TransformBar.h"

namespace {

using tools::TransformBar;
using Calls = std::vector<std::string>;

class TransformBarTest : public tooltest::ToolsFixture<1200, 600> {
 protected:
  void SetUp() override {
    bar = TransformBar::create();
    // The fake view records each call as a text line, which the tests compare.
    bar->setDrawView(&view);
    root->addChild(bar);
    bar->setContentSize({1200, 50});
    // Typing goes through the in-memory field; the test stops at once if the edit box has another
    // kind of native field.
    field = dynamic_cast<scene::MemoryTextField*>(bar->rotationEditBox()->nativeField());
    ASSERT_NE(field, nullptr);
    field->openForTyping();
    // Calls made during set-up are dropped, so each test sees only its own.
    view.calls.clear();
  }
  TransformBar* bar = nullptr;
  scene::MemoryTextField* field = nullptr;
  tooltest::FakeDrawView view;
};

TEST_F(TransformBarTest, TypingRotatesOnceAndIsNotEchoedIntoTheBox) {
  // Each change of the text rotates by the whole text's angle, so typing "4" then "45" gives two
  // calls.
  field->type("4");
  field->type("45");
  EXPECT_EQ(view.calls, (Calls{"rotateTransform 4 0", "rotateTransform 45 0"}));
  EXPECT_FLOAT_EQ(bar->rotationSlider()->value(), 45);
  // While typing, the box keeps the raw text; only finishing rewrites it as "45.0".
  EXPECT_EQ(bar->rotationEditBox()->text(), "45");
  field->finish();
  EXPECT_EQ(bar->rotationEditBox()->text(), "45.0");
}

TEST_F(TransformBarTest, TheQuadTakesWhatIsTypedTheSliderItsRange) {
  // The view gets the typed 400 as it is, while the slider stops at 360 and finishing writes that
  // back.
  field->type("400");
  EXPECT_EQ(view.calls, Calls{"rotateTransform 400 0"});
  EXPECT_FLOAT_EQ(bar->rotationSlider()->value(), 360);
  field->finish();
  EXPECT_EQ(bar->rotationEditBox()->text(), "360.0");

  view.calls.clear();
  // The decimal field refuses letters; a host's field may still pass them on.
  bar->editBoxTextChanged(bar->rotationEditBox(), "abc");
  // Text that is no number rotates to 0.
  EXPECT_EQ(view.calls, Calls{"rotateTransform 0 0"});
}

TEST_F(TransformBarTest, AnglesAreReadWithoutTheLocale) {
  struct Case {
    const char* text;
    float angle;
  };
  // A sign or a leading blank is accepted, trailing junk is dropped ("3x" gives 3), and empty,
  // ".", letters or the out-of-range "1e400" give 0.
  for (const Case& c : {Case{"45", 45}, Case{"12.5", 12.5f}, Case{"-30", -30}, Case{"+7", 7}, Case{" 9", 9},
                        Case{"3x", 3}, Case{"", 0}, Case{".", 0}, Case{"abc", 0}, Case{"1e400", 0}}) {
    EXPECT_FLOAT_EQ(TransformBar::parseAngle(c.text), c.angle) << '"' << c.text << '"';
  }
}

TEST_F(TransformBarTest, SliderWritesTheBoxAndRotates) {
  // Moving the slider writes the box with one decimal and rotates once.
  bar->rotationSlider()->setValue(90);
  EXPECT_EQ(bar->rotationEditBox()->text(), "90.0");
  EXPECT_EQ(view.calls, Calls{"rotateTransform 90 0"});

  view.calls.clear();
  scene::NotificationCenter& center = scene::NotificationCenter::shared();
  // The observer lives only around the post and is removed before the test ends.
  center.addObserver(bar, &TransformBar::onSetTransformBar, "notificationSetTransformBar");
  center.post("notificationSetTransformBar");
  center.removeObserver(bar, "notificationSetTransformBar");
  EXPECT_FLOAT_EQ(bar->rotationSlider()->value(), 0);
  EXPECT_EQ(bar->rotationEditBox()->text(), "0.0");
  EXPECT_EQ(view.calls, Calls{"rotateTransform 0 0"});
}

TEST_F(TransformBarTest, ApplyAndCancelRestartTheQuad) {
  // Apply applies and then sets mode 1 again; Cancel sets mode 0 before mode 1.
  touches.tap(bar->applyButton()->position().x, bar->applyButton()->position().y);
  EXPECT_EQ(view.calls, (Calls{"applyTransform", "setTransformMode 1"}));
  view.calls.clear();
  touches.tap(bar->cancelButton()->position().x, bar->cancelButton()->position().y);
  EXPECT_EQ(view.calls, (Calls{"setTransformMode 0", "setTransformMode 1"}));
}

TEST_F(TransformBarTest, HidingTheBarHidesTheField) {
  // The native field's visibility is checked after a step each time the bar's visibility changes.
  tool.step();
  EXPECT_TRUE(field->isShown());
  bar->setVisible(false);
  tool.step();
  EXPECT_FALSE(field->isShown());
  bar->setVisible(true);
  tool.step();
  EXPECT_TRUE(field->isShown());
}

TEST_F(TransformBarTest, ASecondLayoutAddsNoChild) {
  const std::size_t children = bar->children().size();
  bar->setContentSize({1000, 40});
  EXPECT_EQ(bar->children().size(), children);
  // The y coordinate is half the height plus one: 26 at height 50, 21 at 40.
  EXPECT_EQ(bar->applyButton()->position(), (scene::Point{760, 21}));
  EXPECT_EQ(bar->rotationSlider()->position(), (scene::Point{300, 21}));
}

}  // namespace

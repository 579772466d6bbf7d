/*
 * Qt-hosted tests for the scene's edit box, whose native field is a line edit laid over a GL
 * widget. Setup installs the field factory, creates the box and steps the scene so the field gets
 * placed, then finds the field among the widget's children. The tests type into the field and
 * check the delegate events, the field's geometry against the node's, and the decimal input mode.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QTest>
#include <string>
#include <vector>

#include "EditBox.h"
#include "LineEditField.h"
#include "TestPictures.h"
#include "TimeLimits.h"
#include "ToolScene.h"

namespace {

// Logs each delegate callback together with the text it carried.
struct EditLog : scene::EditBoxDelegate {
  std::vector<std::string> events;
  void editBoxTextChanged(scene::EditBox*, const std::string& text) override { events.push_back("changed " + text); }
  void editBoxReturn(scene::EditBox*) override { events.push_back("return"); }
};

// The painting view stand-in: a GL widget the size of the scene's window, with the director
// stepped by the test.
class EditBoxOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(400, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, test::kHangMs));
    // The factory is installed before EditBox::create so the box's field is made through it, under
    // this widget.
    scene::EditBox::setNativeFieldFactory(LineEditField::factory(&widget));
    box = scene::EditBox::create({120, 30}, tooltest::plainScale9(10, 10));
    box->setAnchorPoint({0, 0});
    box->setPosition(scene::Point{40, 200});
    box->setDelegate(&log);
    tool.root()->addChild(box);
    tool.step();
    edit = widget.findChild<LineEditField*>();
  }
  // The factory was given this fixture's widget, so it is cleared before the widget is destroyed.
  void TearDown() override { scene::EditBox::setNativeFieldFactory(nullptr); }

  QOpenGLWidget widget;
  tooltest::ToolScene tool{{400, 300}};
  scene::EditBox* box = nullptr;
  LineEditField* edit = nullptr;
  EditLog log;
};

TEST_F(EditBoxOverlay, TypingRaisesChangedForEachEdit) {
  ASSERT_NE(edit, nullptr);
  box->setText("x");
  box->setText("");
  EXPECT_TRUE(log.events.empty()) << "setText raises nothing";
  box->openKeyboard();
  // setText raised nothing. Each typed key then raises a change carrying the whole text so far.
  QTest::keyClicks(edit, "45");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(log.events, (std::vector<std::string>{"changed 4", "changed 45", "return"}));
  EXPECT_EQ(box->text(), "45");
}

TEST_F(EditBoxOverlay, GeometryIsTheNodesRectangleWithYFlipped) {
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  // Qt's y runs down from the top. The node's top edge is 200 + 30 = 230 up a 300-high window, so
  // the field is at y = 70. After the move it is at 300 − 130 = 170.
  EXPECT_EQ(edit->geometry(), QRect(40, 300 - 230, 120, 30));
  box->setPosition(scene::Point{60, 100});
  tool.step();
  EXPECT_EQ(edit->geometry(), QRect(60, 300 - 130, 120, 30));
  box->setVisible(false);
  EXPECT_FALSE(edit->isVisible());
}

TEST_F(EditBoxOverlay, DecimalModeRefusesLetters) {
  ASSERT_NE(edit, nullptr);
  box->setInputMode(scene::EditBox::kInputModeDecimal);
  box->openKeyboard();
  // In decimal mode the letter is refused without any change event. Digits and the point are
  // accepted one by one.
  QTest::keyClicks(edit, "a");
  EXPECT_EQ(box->text(), "");
  QTest::keyClicks(edit, "1.5");
  EXPECT_EQ(box->text(), "1.5");
  EXPECT_EQ(log.events, (std::vector<std::string>{"changed 1", "changed 1.", "changed 1.5"}));
}

}  // namespace

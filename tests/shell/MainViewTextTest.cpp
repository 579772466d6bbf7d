// The main view's text tool on a real document: the text bar among the property bars with its
// field, the two text panels opened by the bar's buttons and taken down by a touch on the
// document view or their close button, and the insertion marker opening the bar's edit box.

#include "Dictionary.h"
#include "DocHandleRegistry.h"
#include "EditBox.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "PaintCanvas.h"
#include "PointBezierPathPanel.h"
#include "String.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "TextLayer.h"
#include "ToolShellFixture.h"

namespace {

scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// The bar is 1200 by 50 with its anchor at the lower left, placed at (0, 750). Each panel is told
// the main view is its parent and left hidden; the tests later find advanced features under 107
// and the path panel under 106.
void buildText(MainView& main) {
  TextBar* bar = TextBar::create();
  bar->setContentSize({1200, 50});
  bar->setAnchorPoint({0, 0});
  bar->setPosition(scene::Point{0, 750});
  main.setTextBar(bar);

  TextAdvancedFeaturesPanel* edge = TextAdvancedFeaturesPanel::create();
  main.setTextAdvancedFeaturesPanel(edge);
  edge->setContentSize({240, 200});
  edge->setPosition(scene::Point{300, 300});
  PointBezierPathPanel* path = PointBezierPathPanel::create();
  main.setPointBezierPathPanel(path);
  path->setContentSize({480, 300});
  path->setPosition(scene::Point{600, 300});
  for (tools::CIPanel* panel : std::initializer_list<tools::CIPanel*>{edge, path}) {
    panel->setParentNode(&main);
    panel->show(false);
  }
}

class MainViewText : public tooltest::ToolShellTest {
 protected:
  MainView::ToolBuilder builder() override { return buildText; }
  // Stops the test when there is no text bar or when its edit box's native field is not a
  // MemoryTextField; the tests read from that field whether it is shown or open.
  void SetUp() override {
    ToolShellTest::SetUp();
    ASSERT_NE(main->textBar(), nullptr);
    field = dynamic_cast<scene::MemoryTextField*>(main->textBar()->editBox()->nativeField());
    ASSERT_NE(field, nullptr);
  }
  // The active layer's render flag, read inside the document.
  int renderFlag() const {
    CPaintCanvas* canvas = CDocHandleRegistry::Instance().Find(view->canvas(), true, false);
    const int active = Doc_Layer_GetActive(view->canvas());
    auto* text = canvas ? dynamic_cast<CTextLayer*>(canvas->Layer_Find(active)) : nullptr;
    return text ? text->GetRenderFlag() : -1;
  }
  bool shown(int tag) const { return main->childByTag(tag) != nullptr; }

  scene::MemoryTextField* field = nullptr;
};

TEST_F(MainViewText, TextBarAppearsWithItsFieldAndLeavesWithoutIt) {
  // Ignored while the property bars are hidden; after showPropertyBar(true) the same post shows
  // the bar, and its field, by the next frame.
  bus().post("notificationBarTextAppear");
  EXPECT_FALSE(shown(TextBar::kBarTag)) << "property bars hidden";
  main->showPropertyBar(true);
  bus().post("notificationBarTextAppear");
  tool.step();
  ASSERT_EQ(main->childByTag(TextBar::kBarTag), main->textBar());
  EXPECT_TRUE(main->textBar()->isVisible());
  EXPECT_TRUE(field->isShown());

  main->hidePropertyBars();
  tool.step();
  EXPECT_FALSE(shown(TextBar::kBarTag));
  EXPECT_FALSE(main->textBar()->isVisible());
  EXPECT_FALSE(field->isShown());

  // The text state's bar comes back with its field.
  bus().post("notificationStateText");
  main->showPropertyBar(true);
  tool.step();
  EXPECT_TRUE(shown(TextBar::kBarTag));
  EXPECT_TRUE(field->isShown());
  bus().post("notificationStateSelection");
  tool.step();
  EXPECT_FALSE(field->isShown());
}

// Opening advanced features turns the text frame on; the pop-up disappear post takes both panels
// down and turns the frame off again.
TEST_F(MainViewText, TextPanelsOpenWithTheTextFrameAndATouchTakesThemDown) {
  view->addTextLayer();
  ASSERT_EQ(renderFlag(), 0);
  bus().post("notificationTextOpenAdvancedFeaturesPanel");
  EXPECT_TRUE(shown(107));
  EXPECT_EQ(renderFlag(), 1);
  bus().post("notificationTextOpenPointBezierPathPanel");
  EXPECT_TRUE(shown(106));

  bus().post("notificationPopUpPanelDisappear");
  EXPECT_FALSE(shown(106));
  EXPECT_FALSE(shown(107));
  EXPECT_EQ(renderFlag(), 0);
}

TEST_F(MainViewText, ClosingATextPanelTurnsTheTextFrameOff) {
  view->addTextLayer();
  // Each panel is opened by its own post and closed by its close button, which takes it down and
  // turns the frame off.
  for (tools::CIPanel* panel : std::initializer_list<tools::CIPanel*>{main->pointBezierPathPanel(),
                                                                       main->textAdvancedFeaturesPanel()}) {
    bus().post(panel == main->pointBezierPathPanel() ? "notificationTextOpenPointBezierPathPanel"
                                                     : "notificationTextOpenAdvancedFeaturesPanel");
    ASSERT_EQ(renderFlag(), 1);
    panel->close();
    EXPECT_FALSE(shown(panel->tag()));
    EXPECT_EQ(renderFlag(), 0) << panel->name();
  }
}

TEST_F(MainViewText, MarkerOpensTheEditBoxForTyping) {
  main->showPropertyBar(true);
  bus().post("notificationBarTextAppear");
  EXPECT_FALSE(field->isOpen());
  // Placing the marker while the text bar is up opens the edit box's field for typing.
  main->showTextSpacingMarker({300, 400});
  EXPECT_TRUE(main->hasTextSpacingMarker());
  EXPECT_TRUE(field->isOpen());
}

// Each post reaches its member: the edit box takes the string, the bar and the path panel end up
// not applying, and textMode 1 puts the advanced-features panel in wrap mode.
TEST_F(MainViewText, TheBusReachesTheTextMembers) {
  TextBar* bar = main->textBar();
  bus().post("notificationSetTextBarEditbox", scene::String::create("pushed"));
  EXPECT_EQ(bar->editBox()->text(), "pushed");
  scene::Dictionary* state = scene::Dictionary::create();
  state->set("aglinment", scene::Integer::create(1));
  bus().post("notificationSetTextBarGeneralDrawingFormat", state);
  EXPECT_FALSE(bar->isApplying());
  scene::Dictionary* mode = scene::Dictionary::create();
  mode->set("textMode", scene::Integer::create(1));
  bus().post("notificationSetEdgePanelAdvanceDrawingFormat", mode);
  EXPECT_TRUE(main->textAdvancedFeaturesPanel()->isWrapMode());
  bus().post("notificationSetPointBezierPathPanel", scene::Dictionary::create());
  EXPECT_FALSE(main->pointBezierPathPanel()->isApplying());
}

}  // namespace

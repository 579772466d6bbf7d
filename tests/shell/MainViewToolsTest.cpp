// The main view with the four panels a test builder makes: tool states, panels shown and hidden,
// the background pop-up, the wheel, the colour relay and the text marker, on a real document.

#include <QImage>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "BackgroundPanel.h"
#include "ColorPanel.h"
#include "Dictionary.h"
#include "DocumentGlScope.h"
#include "EglWindow.h"
#include "Float.h"
#include "ImageDecoder.h"
#include "LayerPanel.h"
#include "NotificationCenter.h"
#include "TempDir.h"
#include "Texture2D.h"
#include "TimeLimits.h"
#include "ToolPanel.h"
#include "ToolShellFixture.h"

namespace {

scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// Each panel gets its tag, the main view as delegate and a fixed frame. The layer panel's place at
// (900, 50) is what makes the tap at (1000, 90) land on its background cell.
void buildPanels(MainView& main) {
  DrawView* view = main.drawView();
  tools::ToolPanel* toolPanel = tools::ToolPanel::create();
  toolPanel->setTag(MainView::kTagToolPanel);
  toolPanel->setDelegate(&main);
  toolPanel->setContentSize({60, 553});
  toolPanel->setPosition(scene::Point{10, 100});
  main.setToolPanel(toolPanel);

  tools::ColorPanel* colorPanel = tools::ColorPanel::create();
  colorPanel->setTag(MainView::kTagColorPanel);
  colorPanel->setDelegate(&main);
  colorPanel->setContentSize({220, 320});
  colorPanel->setPosition(scene::Point{900, 450});
  main.setColorPanel(colorPanel);

  tools::LayerPanel* layerPanel = tools::LayerPanel::create({200, 300}, {200, 50}, view, view, view);
  layerPanel->setTag(MainView::kTagLayerPanel);
  layerPanel->setDelegate(&main);
  layerPanel->setPosition(scene::Point{900, 50});
  main.setLayerPanel(layerPanel);

  tools::BackgroundPanel* background = tools::BackgroundPanel::create();
  background->setTag(MainView::kTagBackgroundPanel);
  background->setDelegate(&main);
  background->setDrawView(view);
  background->setContentSize({240, 300});
  background->setPosition(scene::Point{640, 50});
  main.setBackgroundPanel(background);

  // Each panel knows where it shows; none is shown yet.
  for (tools::CIPanel* panel : std::initializer_list<tools::CIPanel*>{toolPanel, colorPanel, layerPanel, background}) {
    panel->setParentNode(&main);
    panel->show(false);
  }
}

class MainViewTools : public tooltest::ToolShellTest {
 protected:
  MainView::ToolBuilder builder() override { return buildPanels; }
};

// One row: the post, the state number the document view should take, and the name the window
// should be sent.
struct StateCase {
  const char* notification;
  int state;
  const char* name;
};

// States 0 to 9 in order, one per post; a fresh recorder for each row proves that each post sends
// exactly one setSketoraState.
TEST_F(MainViewTools, StateNamesSwitchTheDocumentViewAndAnnounceTheState) {
  const StateCase cases[] = {
      {"notificationStateSelection", 0, "kSketoraStateSelection"},
      {"notificationStateLayerPos", 1, "kSketoraStateLayerPos"},
      {"notificationStateTransformLayer", 2, "kSketoraStateTransform"},
      {"notificationStateDraw", 3, "kSketoraStateDraw"},
      {"notificationStateEraser", 4, "kSketoraStateEraser"},
      {"notificationStateText", 5, "kSketoraStateText"},
      {"notificationStateCanvasZoom", 6, "kSketoraStateCanvasZoom"},
      {"notificationStateLayerZoom", 7, "kSketoraStateLayerZoom"},
      {"notificationStatePickColor", 8, "kSketoraStatePickColor"},
      {"notificationStateImage", 9, "kSketoraStateImage"},
  };
  for (const StateCase& c : cases) {
    tooltest::WindowRecorder window{"setSketoraState"};
    bus().post(c.notification);
    EXPECT_EQ(view->getState(), c.state) << c.notification;
    ASSERT_EQ(window.posts.size(), 1u) << c.notification;
    EXPECT_EQ(window.posts[0].second.toString().toStdString(), c.name);
  }
}

// The counting module runs on entering the selection state and stops once on leaving it; moving on
// from eraser to draw neither runs nor stops it again.
TEST_F(MainViewTools, ModuleTwoStopsOnLeavingTheSelectionAndRunsOnEnteringIt) {
  const int& runs = tooltest::CountingModuleTwo::runs;
  const int& stops = tooltest::CountingModuleTwo::stops;
  ASSERT_EQ(Doc_Plugin_Register(view->canvas(), tooltest::CountingModuleTwo::record(), nullptr), 0);
  bus().post("notificationStateSelection");
  EXPECT_EQ(runs, 1);
  bus().post("notificationStateEraser");
  bus().post("notificationStateDraw");
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(runs, 1);
  Doc_Plugin_Unregister(view->canvas(), 2);
}

// Taps the centre of the eraser button, converted to world space, so the touch reaches the button
// through the panel like any other touch.
TEST_F(MainViewTools, EraserPressedOnTheToolPanelGivesTheEraserState) {
  main->showToolPanel(true);
  tool.step();
  scene::ControlButton* eraser = main->toolPanel()->button(tools::ToolPanel::kEraser);
  const scene::Point at = eraser->convertToWorldSpace({eraser->contentSize().width / 2, eraser->contentSize().height / 2});
  touches.tap(at.x, at.y);
  EXPECT_EQ(view->getState(), DrawView::kSketoraStateEraser);
  EXPECT_TRUE(eraser->isHighlighted());
}

// Keys of the tool tips the host last saw enabled (or disabled) among its lines.
std::set<int> tipKeys(const std::vector<std::string>& lines, bool enabled) {
  std::set<int> keys;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string name;
    int key = 0, on = 0;
    if (in >> name >> key >> on && name == "refreshToolTipArea" && (on == 1) == enabled) keys.insert(key);
  }
  return keys;
}

// Hiding the panel disables exactly the tips that showing it enabled and removes its one tracking
// area. Its close button hides it too, with one closeColorPanel post to the window.
TEST_F(MainViewTools, HidingTheColourPanelWithdrawsItsAreaAndTips) {
  host.lines.clear();
  main->showColorPanel(true);
  EXPECT_TRUE(main->isColorPanelShown());
  const std::set<int> shown = tipKeys(host.lines, true);
  ASSERT_FALSE(shown.empty());
  host.lines.clear();
  main->showColorPanel(false);
  EXPECT_EQ(main->childByTag(MainView::kTagColorPanel), nullptr);
  EXPECT_EQ(host.linesStartingWith("postRemoveMouseTrackingArea ColorPanel").size(), 1u);
  EXPECT_EQ(tipKeys(host.lines, false), shown);
  EXPECT_FALSE(main->isColorPanelShown());

  main->showColorPanel(true);
  tooltest::WindowRecorder window{"closeColorPanel"};
  main->colorPanel()->bar()->closeButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(window.posts.size(), 1u);
  EXPECT_FALSE(main->isColorPanelShown());
  EXPECT_EQ(main->childByTag(MainView::kTagColorPanel), nullptr);
}

// The background cell opens its panel as an open pop-up; a touch on the canvas closes it while the
// layer panel stays open.
TEST_F(MainViewTools, BackgroundCellOpensTheBackgroundPanelAndATouchOnTheCanvasClosesIt) {
  main->showLayerPanel(true);
  tool.step();
  // (100, 40) in the layer panel at (900, 50).
  touches.tap(1000, 90);
  EXPECT_NE(main->childByTag(MainView::kTagBackgroundPanel), nullptr);
  EXPECT_EQ(main->openPanels().count("BackgroundPanel"), 1u);
  touches.tap(300, 600);
  EXPECT_EQ(main->childByTag(MainView::kTagBackgroundPanel), nullptr);
  EXPECT_EQ(main->openPanels().count("BackgroundPanel"), 0u);
  EXPECT_EQ(main->openPanels().count("LayerPanel"), 1u);
}

// The document's background and the layer panel's thumbnail of it take one decode of a picture
// from outside the program, made off the window's thread; both come with later frames.
TEST_F(MainViewTools, ABackgroundPictureIsDecodedOnceForTheDocumentAndTheLayerPanel) {
  main->showLayerPanel(true);
  test::TempDir outside;
  const std::string wide = (outside / "wide.png").string();
  QImage picture(1000, 500, QImage::Format_RGBA8888);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(wide), "PNG"));
  const std::uint64_t here = imageio::detail::decodesOnThisThread();
  const std::uint64_t all = imageio::detail::decodesInProcess();
  view->setBackgroundImage(wide, false, false);
  // Width and height of the thumbnail's texture, or (0, 0) while there is none.
  const auto thumbnail = [&] {
    scene::Sprite* sprite = main->layerPanel()->backgroundThumbnail();
    return sprite && sprite->texture() ? std::pair(sprite->texture()->pixelsWide(), sprite->texture()->pixelsHigh())
                                       : std::pair(0, 0);
  };
  const auto refreshing = [&] {
    DocumentGlScope scope;
    return Doc_IsRefreshing(view->canvas());
  };
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  // Steps frames until the thumbnail is 59 by 29 and the document has stopped refreshing, or until
  // the hang limit. The expectations after the loop tell which of the two was missing.
  while ((thumbnail() != std::pair(59, 29) || refreshing() != 0) && std::chrono::steady_clock::now() < deadline) {
    tool.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(thumbnail(), std::pair(59, 29));
  EXPECT_EQ(refreshing(), 0) << "the background's picture did not come";
  // This thread's count is unchanged and the process's is up by one: a single decode served both,
  // and it ran on another thread.
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), here) << "the window's thread decoded the picture";
  EXPECT_EQ(imageio::detail::decodesInProcess() - all, 1u);
}

// Ten rows overflow the list. From low + 20, a wheel of 2 over the panel moves the offset by 6, to
// low + 14. A wheel of 10 would move it by 30 and is held at low, and a wheel away from the panel
// changes nothing.
TEST_F(MainViewTools, WheelOverTheLayerPanelScrollsItsList) {
  for (int i = 0; i < 9; ++i) view->addLayer();
  main->showLayerPanel(true);
  tools::CITableView* table = main->layerPanel()->table();
  const float low = table->minContainerOffset().y, high = table->maxContainerOffset().y;
  ASSERT_LT(low, high) << "ten rows do not fit";
  table->setContentOffset({0, low + 20}, false);
  const auto wheel = [&](float x, float y, float dy) {
    scene::Dictionary* info = scene::Dictionary::create();
    info->set("MousePositionX", scene::Float::create(x));
    info->set("MousePositionY", scene::Float::create(y));
    info->set("WheelDeltaX", scene::Float::create(0));
    info->set("WheelDeltaY", scene::Float::create(dy));
    bus().post("notificationScrollWheel", info);
  };
  wheel(950, 200, 2);
  EXPECT_FLOAT_EQ(table->contentOffset().y, low + 14);
  wheel(950, 200, 10);
  EXPECT_FLOAT_EQ(table->contentOffset().y, low) << "clamped";
  wheel(300, 200, -2);
  EXPECT_FLOAT_EQ(table->contentOffset().y, low) << "not over the panel";
}

// setColor packs red into the low byte: 200 + 100 × 256 + 50 × 65536 = 3302600. Picking then reads
// the pixel under the tap from the window, cleared to red, giving 255, 0, 0 on the panel and 255
// in the view.
TEST_F(MainViewTools, ColourPanelAndDocumentViewShareTheColour) {
  main->showColorPanel(true);
  main->colorPanel()->setColor(200, 100, 50);
  EXPECT_EQ(view->getColor(), 3302600u);

  bus().post("notificationStatePickColor");
  test::EglWindow& window = *tool.eglWindow();
  window.bind();
  window.clear(1, 0, 0, 1);
  touches.tap(300, 300);
  int r = -1, g = -1, b = -1;
  main->colorPanel()->getColor(&r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(view->getColor(), 255u);
}

// Placed at (10, 20), the marker is hidden 0.25 s later and shown again 0.5 s after that; removing
// it clears both the child and hasTextSpacingMarker.
TEST_F(MainViewTools, TextMarkerBlinksWhereItIsPlaced) {
  main->showTextSpacingMarker({10, 20});
  scene::Node* marker = main->childByTag(MainView::kTagTextSpacingMarker);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->position(), (scene::Point{10, 20}));
  tool.run(0.25);
  EXPECT_FALSE(marker->isVisible());
  tool.run(0.5);
  EXPECT_TRUE(marker->isVisible());
  main->removeTextSpacingMarker();
  EXPECT_EQ(main->childByTag(MainView::kTagTextSpacingMarker), nullptr);
  EXPECT_FALSE(main->hasTextSpacingMarker());
}

}  // namespace

// The layer position bar: the alpha slider's preview and commit, the toggle, the alpha reset.

#include <cmath>

#include "FakeDrawView.h"
#include "LayerPosBar.h"
#include "ToolsFixture.h"

namespace {

using tools::LayerPosBar;
using Calls = std::vector<std::string>;

class LayerPosBarTest : public tooltest::ToolsFixture<1200, 600> {
 protected:
  void SetUp() override {
    bar = LayerPosBar::create();
    bar->setDrawView(&view);
    root->addChild(bar);
    bar->setContentSize({1200, 50});
    // Clears any calls made while the bar was built and laid out.
    view.calls.clear();
  }
  // The window point of the slider's value v.
  scene::Point sliderPoint(float v) {
    // v is a fraction of the track's width, measured at the slider's vertical middle.
    tools::CCMyControlSlider* slider = bar->alphaSlider();
    const float track = slider->backgroundSprite()->contentSize().width;
    return slider->convertToWorldSpace({track * v, slider->contentSize().height / 2});
  }
  LayerPosBar* bar = nullptr;
  tooltest::FakeDrawView view;
};

TEST_F(LayerPosBarTest, DragPreviewsAndTheReleaseCommitsOnce) {
  bar->alphaSlider()->setValue(1.0f);
  view.calls.clear();
  const scene::Point from = sliderPoint(1.0f), to = sliderPoint(0.5f);
  touches.drag(from, {sliderPoint(0.75f), to});
  ASSERT_GE(view.calls.size(), 2u);
  // Half the track gives alpha 0.5 × 255 = 127.5, truncated to 127, and the final flag 1 commits
  // it.
  EXPECT_EQ(view.calls.back(), "setLayerAlpha 127 1");
  int commits = 0;
  for (const auto& call : view.calls) commits += call.back() == '1';
  EXPECT_EQ(commits, 1);
  // The preview just before the commit already carries the same alpha, with flag 0.
  EXPECT_EQ(view.calls[view.calls.size() - 2], "setLayerAlpha 127 0");
}

TEST_F(LayerPosBarTest, ToggleTurnsOnThenOffWithItsSelection) {
  scene::ControlButton* toggle = bar->autoSelectionButton();
  toggle->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_TRUE(bar->isAutoSelection());
  EXPECT_TRUE(toggle->isSelected());
  toggle->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_FALSE(bar->isAutoSelection());
  EXPECT_FALSE(toggle->isSelected());
  EXPECT_EQ(view.calls, (Calls{"setAutoSelection 1", "setAutoSelection 0"}));
}

TEST_F(LayerPosBarTest, AlphaFromTheDocumentViewUnlessThereIsNoLayer) {
  view.layerAlpha = 51;
  bar->onSetLayerAlpha();
  // 51 / 255 gives 0.2. Setting the slider fires its own action, which sends a preview of 51.
  EXPECT_FLOAT_EQ(bar->alphaSlider()->value(), 0.2f);
  EXPECT_EQ(view.calls, Calls{"setLayerAlpha 51 0"}) << "the slider's own action follows";
  // An alpha of -1 means no layer, so the slider keeps 0.2 and nothing is written.
  view.layerAlpha = -1;
  view.calls.clear();
  bar->onSetLayerAlpha();
  EXPECT_FLOAT_EQ(bar->alphaSlider()->value(), 0.2f);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(LayerPosBarTest, EveryAlphaSurvivesTheSlider) {
  for (int a = 0; a <= 255; ++a) {
    // Checks that each alpha survives scaling to a 0–1 value and back with truncation. The loop
    // then checks that the bar sends the same integer back.
    EXPECT_EQ(static_cast<int>(std::trunc((a / 255.0f) * 255.0)), a) << a;
    view.layerAlpha = a;
    view.calls.clear();
    bar->onSetLayerAlpha();
    ASSERT_EQ(view.calls, Calls{"setLayerAlpha " + std::to_string(a) + " 0"});
  }
}

TEST_F(LayerPosBarTest, ASecondLayoutAddsNoChild) {
  const std::size_t children = bar->children().size();
  bar->setContentSize({1000, 40});
  EXPECT_EQ(bar->children().size(), children);
  // Laying out again at 1000×40 only moves the existing slider, to (480, 21).
  EXPECT_EQ(bar->alphaSlider()->position(), (scene::Point{480, 21}));
}

}  // namespace

/*
 * Checks that a picture that cannot be found, or a name carrying a path, gives a 1 × 1 sprite
 * instead of null, and that a panel laid out over an empty resource root still makes its content
 * sprite and close button.
 */
#include "CIPanel.h"
#include "InterfaceImages.h"
#include "Resources.h"
#include "TempDir.h"
#include "ToolsFixture.h"

namespace {

using ToolsMissingPicture = tooltest::ToolsFixture<>;

TEST_F(ToolsMissingPicture, GivesATransparentPlaceholderNotACrash) {
  scene::Sprite* sprite = tools::interfaceSprite("no_such_picture.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->contentSize(), (scene::Size{1, 1}));
  EXPECT_EQ(tools::interfaceSprite("../interface/Icon.png")->contentSize(), (scene::Size{1, 1}))
      << "bundle names only";
}

TEST_F(ToolsMissingPicture, PanelLaysOutWithoutItsPictures) {
  test::TempDir empty;
  scene::Resources::setRoot(empty.path());
  tools::CIPanel* panel = tools::CIPanel::create();
  panel->setContentSize({200, 300});
  EXPECT_NE(panel->contentSprite(), nullptr);
  EXPECT_NE(panel->bar()->closeButton(), nullptr);
}

}  // namespace

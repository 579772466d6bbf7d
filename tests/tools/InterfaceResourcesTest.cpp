#include <gtest/gtest.h>

#include <set>
#include <string>

#include "InterfaceArtwork.h"
#include "RefPtr.h"
#include "Resources.h"
#include "Texture2D.h"

namespace {

// Every picture the widget set loads by name.
const std::set<std::string> kWidgetSetPictures{
    "cipanel_background.png", "cipanel_background2.png", "cipanel_content.png",   "cipanel_content2.png",
    "cipanel_bar.png",        "cipanel_bar2.png",        "cipanel_close.png",     "Icon.png",
    "property_bg.png",        "property_separator.png",  "colour.png",            "dian.png",
    "slider.png",             "hdt-1.png",               "cicolorpicker_sliderbg.png", "coloritem.png",
    "layer_cell_normal.png",  "layer_cell_selected.png", "layer_cell_move_normal.png",
    "layer_cell_move_selected.png", "citabview_bg.png",  "bar2bg.png",            "bar2.png",
};

TEST(InterfaceResources, EveryWidgetSetPictureIsListedAndResolves) {
  std::set<std::string> listed;
  for (const auto& image : artwork::interface::kImages) listed.emplace(image.name);
  EXPECT_EQ(listed, kWidgetSetPictures);
  for (const std::string& name : kWidgetSetPictures) {
    EXPECT_FALSE(scene::Resources::fullPath(name).empty()) << name;
  }
}

TEST(InterfaceResources, PicturesHaveTheirListedSizes) {
  for (const auto& image : artwork::interface::kImages) {
    const std::string path = scene::Resources::fullPath(image.name);
    scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithFile(path));
    ASSERT_TRUE(texture) << image.name;
    EXPECT_EQ(texture->pixelsWide(), image.width) << image.name;
    EXPECT_EQ(texture->pixelsHigh(), image.height) << image.name;
  }
}

TEST(InterfaceResources, SelectedPicturesShareTheirNormalSize) {
  const std::pair<const char*, const char*> pairs[] = {
      {"layer_cell_normal.png", "layer_cell_selected.png"},
      {"layer_cell_move_normal.png", "layer_cell_move_selected.png"},
  };
  for (const auto& [normal, selected] : pairs) {
    scene::RefPtr<scene::Texture2D> a(scene::Texture2D::createWithFile(scene::Resources::fullPath(normal)));
    scene::RefPtr<scene::Texture2D> b(scene::Texture2D::createWithFile(scene::Resources::fullPath(selected)));
    ASSERT_TRUE(a && b) << normal;
    EXPECT_EQ(a->contentSize(), b->contentSize()) << selected;
  }
}

}  // namespace

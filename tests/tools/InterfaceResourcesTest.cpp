/*
 * Checks the bundle's resources against the tables the interface code draws from. The names in the
 * interface artwork table must equal a fixed set of widget pictures, each must resolve to a path,
 * and each must load at its listed pixel size. Selected cell pictures must match the size of their
 * normal pictures. Each brush list must split to an expected set of names, and each name must have
 * a .bru entry in the brush.dat zip and a square preview picture. The brush bar artwork is held to
 * its listed sizes in the same way.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <set>
#include <string>
#include <vector>

#include "BrushBarsArtwork.h"
#include "BrushNameFile.h"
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
  // Set equality fails on a picture missing from either side. Duplicate names in kImages collapse
  // into one.
  EXPECT_EQ(listed, kWidgetSetPictures);
  for (const std::string& name : kWidgetSetPictures) {
    // An empty full path is taken to mean the name did not resolve.
    EXPECT_FALSE(scene::Resources::fullPath(name).empty()) << name;
  }
}

TEST(InterfaceResources, PicturesHaveTheirListedSizes) {
  for (const auto& image : artwork::interface::kImages) {
    const std::string path = scene::Resources::fullPath(image.name);
    // Each texture is released at the end of its iteration. ASSERT stops the test at the first
    // picture that fails to load, since its sizes cannot be read.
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
    // The sizes are compared as content sizes, so the pairs must match in points as well.
    EXPECT_EQ(a->contentSize(), b->contentSize()) << selected;
  }
}

// The bundle's brush lists name only brushes of our package, each with its drawn preview.
TEST(InterfaceResources, EveryListedBrushHasItsPackageEntryAndPreview) {
  // An empty vector means the list must split to no names at all.
  const std::pair<const char*, std::vector<std::string>> lists[] = {
      {"brush.txt", {"brush_1"}}, {"pen.txt", {"pen_1"}},   {"eraser.txt", {"eraser_1"}},
      {"blur.txt", {}},           {"decoration.txt", {}}, {"other.txt", {}},
  };
  int error = 0;
  // Opened read-only. On failure, error receives the libzip code, which the message reports.
  zip_t* package = zip_open(scene::Resources::fullPath("brush.dat").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(package, nullptr) << "brush.dat: " << error;
  for (const auto& [list, expected] : lists) {
    ASSERT_TRUE(scene::Resources::exists(list)) << list;
    // An unreadable list becomes an empty string. That passes for the empty lists but fails the
    // comparison for brush, pen and eraser.
    const std::vector<std::string> names = tools::splitBrushNames(scene::Resources::readText(list).value_or(""));
    EXPECT_EQ(names, expected) << list;
    for (const std::string& name : names) {
      // zip_name_locate returns the entry's index, or -1 when the name is absent.
      EXPECT_GE(zip_name_locate(package, (name + ".bru").c_str(), 0), 0) << name << ".bru is not in the package";
      scene::RefPtr<scene::Texture2D> preview(
          scene::Texture2D::createWithFile(scene::Resources::fullPath(name + "_prev.png")));
      ASSERT_TRUE(preview) << name << "_prev.png";
      EXPECT_EQ(preview->pixelsWide(), preview->pixelsHigh()) << "a square preview";
    }
  }
  // Releases the archive without writing anything to it.
  zip_discard(package);
}

TEST(InterfaceResources, BrushBarPicturesHaveTheirListedSizes) {
  for (const auto& image : artwork::brushbars::kImages) {
    scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithFile(scene::Resources::fullPath(image.name)));
    ASSERT_TRUE(texture) << image.name;
    EXPECT_EQ(texture->pixelsWide(), image.width) << image.name;
    EXPECT_EQ(texture->pixelsHigh(), image.height) << image.name;
  }
}

}  // namespace

// The document view's services for the painting tools on a real document in an EGL window.

#include <epoxy/gl.h>

#include <cstring>

#include "BrushValueList.h"
#include "CITableViewCell.h"
#include "ControlButton.h"
#include "Integer.h"
#include "LayerPanel.h"
#include "NotificationCenter.h"
#include "RefPtr.h"
#include "Sprite.h"
#include "TableView.h"
#include "Texture2D.h"
#include "ToolShellFixture.h"

namespace {

using tooltest::BusRecorder;
using DrawViewServices = tooltest::ToolShellTest;

// Shorthand for the scene's shared notification bus.
scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// Three paint layers, the first one of the new document at the bottom.
std::vector<int> threeLayers(CANVAS_HANDLE c) {
  // The new document starts with one layer; two more are added, and the ids are returned by order,
  // from bottom (0) to top (2).
  Doc_Layer_AddPaint(c, 1);
  Doc_Layer_AddPaint(c, 2);
  return {Doc_Layer_GetIDByOrder(c, 0), Doc_Layer_GetIDByOrder(c, 1), Doc_Layer_GetIDByOrder(c, 2)};
}

TEST_F(DrawViewServices, LayerRowsMovesAndTouches) {
  const CANVAS_HANDLE c = view->canvas();
  const std::vector<int> ids = threeLayers(c);
  // One table row per layer.
  ASSERT_EQ(view->numberOfCellsInTableView(nullptr), 3);
  scene::TableViewCell* row0 = view->tableCellAtIndex(nullptr, 0);
  EXPECT_EQ(row0->tag(), 2) << "the topmost layer is row 0";

  BusRecorder reloads{"notificationTableViewReload"};
  // Row 0 is the top layer, ids[2]; dropping it on row 2 sends it to order 0, the bottom, with one
  // reload post.
  view->tableCellMoved(0, 2);
  EXPECT_EQ(Doc_Layer_GetOrder(c, ids[2]), 0);
  EXPECT_EQ(reloads.lines().size(), 1u);
  reloads.clear();
  view->tableCellMoved(0, -1);
  EXPECT_EQ(Doc_Layer_GetOrder(c, ids[2]), 0) << "a drop on no row moves nothing";
  // After the move the order is ids[2], ids[0], ids[1], so ids[1] is on top.
  EXPECT_EQ(Doc_Layer_GetIDByOrder(c, 2), ids[1]);
  EXPECT_TRUE(reloads.lines().empty());

  // The active layer's row touched: no change, that row reloaded twice.
  const int active = Doc_Layer_GetActive(c);
  // Rows run top to bottom and orders bottom to top: with three layers, order o is row 2 - o.
  const int row = 3 - 1 - Doc_Layer_GetOrder(c, active);
  scene::TableViewCell* cell = view->tableCellAtIndex(nullptr, row);
  // The index set here is the row that the reload posts checked below carry.
  cell->setIdx(row);
  BusRecorder cells{"notificationTableViewReloadCell"};
  view->tableCellTouched(nullptr, cell);
  EXPECT_EQ(Doc_Layer_GetActive(c), active);
  const std::string line = "notificationTableViewReloadCell " + std::to_string(row);
  EXPECT_EQ(cells.lines(), (std::vector<std::string>{line, line}));
}

TEST_F(DrawViewServices, DeletingTheOnlyLayerKeepsIt) {
  const CANVAS_HANDLE c = view->canvas();
  ASSERT_EQ(Doc_Layer_GetCount(c), 1);
  // With the only layer the delete leaves the count at 1; after an add the count goes to 2 and
  // then back to 1.
  view->deleteLayer();
  EXPECT_EQ(Doc_Layer_GetCount(c), 1);
  view->addLayer();
  EXPECT_EQ(Doc_Layer_GetCount(c), 2);
  view->deleteLayer();
  EXPECT_EQ(Doc_Layer_GetCount(c), 1);
}

TEST_F(DrawViewServices, ColourTakesOnlyComponentsInRange) {
  view->setColor(255, 128, 0);
  // Packed with red in the low byte: 255 + 128 × 256 + 0 × 65536 = 33023.
  EXPECT_EQ(view->getColor(), 33023u);
  // A component outside 0–255, above or below, leaves the colour as it was.
  view->setColor(300, 0, 0);
  EXPECT_EQ(view->getColor(), 33023u);
  view->setColor(0, -1, 0);
  EXPECT_EQ(view->getColor(), 33023u);
}

TEST_F(DrawViewServices, ZoomSetsTheViewAndRefreshesOnceAfterARun) {
  const auto zoom = [](int percent) { bus().post("notificationZoomValue", scene::Integer::create(percent)); };
  const auto rect = [&] {
    const tools::IntRect r = view->getCanvasViewRect();
    return std::vector<int>{r.x, r.y, r.width, r.height};
  };
  zoom(200);
  // Widths fit 2048 × 100 / percent: 1024 at 200 %, 1365 at 150 %, with x and y at minus half the
  // width.
  EXPECT_EQ(rect(), (std::vector<int>{-512, -512, 1024, 1024}));
  zoom(150);
  EXPECT_EQ(rect(), (std::vector<int>{-682, -682, 1365, 1365}));
  // Zero and negative percentages change nothing.
  zoom(0);
  zoom(-50);
  EXPECT_EQ(rect(), (std::vector<int>{-682, -682, 1365, 1365}));

  // Settles any refresh still pending from the zooms above before the count is taken.
  tool.run(1.0);
  const int before = view->zoomRefreshCount();
  zoom(120);
  tool.run(0.1);
  zoom(140);
  tool.run(0.4);
  // Two zooms 0.1 s apart, then 0.4 s more: no refresh yet.
  EXPECT_EQ(view->zoomRefreshCount(), before);
  tool.run(0.2);
  // 0.6 s after the last zoom exactly one refresh has run for both zooms, and further time brings
  // no second one.
  EXPECT_EQ(view->zoomRefreshCount(), before + 1);
  tool.run(1.0);
  EXPECT_EQ(view->zoomRefreshCount(), before + 1);
}

TEST_F(DrawViewServices, SelectBrushRecordsANewNameOnceAndRefusesWhatItCannotLoad) {
  tools::BrushValueList& list = tools::getBrushValueList();
  list.clear();
  view->selectBrush("brush_1");
  ASSERT_EQ(list.size(), 1u);
  CR_HBRUSH brush = view->brush();
  EXPECT_EQ(list[0].name, "brush_1");
  // The new entry records brush parameters 3 and 0 and the view's pressure.
  EXPECT_EQ(list[0].radius, Doc_Brush_GetParam(view->canvas(), brush, 3));
  EXPECT_EQ(list[0].opaque, Doc_Brush_GetParam(view->canvas(), brush, 0));
  EXPECT_EQ(list[0].pressure, view->getPressure());

  view->selectBrush("brush_1");
  // Selecting a name already in the list adds nothing.
  EXPECT_EQ(list.size(), 1u);
  brush = view->brush();
  // An unknown name and a 60-character one both leave the brush and the list as they were.
  view->selectBrush("missing");
  EXPECT_EQ(view->brush(), brush);
  view->selectBrush(std::string(60, 'b'));
  EXPECT_EQ(view->brush(), brush);
  EXPECT_EQ(list.size(), 1u);

  // Setting 5 is the view's pressure, and setting 3 is the brush's parameter 3.
  view->setBrushSetting(5, 0.25f);
  EXPECT_EQ(view->getPressure(), 0.25f);
  view->setBrushSetting(3, 2.0f);
  EXPECT_FLOAT_EQ(Doc_Brush_GetParam(view->canvas(), brush, 3), 2.0f);
}

TEST_F(DrawViewServices, FilterChainHoldsOneFilterFromTheBar) {
  const CANVAS_HANDLE c = view->canvas();
  const int layer = Doc_Layer_GetActive(c);
  int brightness = -1;
  ASSERT_GE(Doc_Filter_GetAlgorithmFromName("Brightness", &brightness), 0);
  BusRecorder bar{"notificationSetImageFilterBar"};
  const std::string posted = "notificationSetImageFilterBar paramIndex0=0 paramIndex0Name=brightness index=" +
                             std::to_string(brightness);
  // Selecting the same filter twice leaves one filter on the layer, and each selection posts the
  // same bar line with the algorithm's index.
  view->selectImageFilter("Brightness");
  EXPECT_EQ(Doc_Layer_GetFilterCount(c, layer), 1);
  EXPECT_EQ(bar.lines(), std::vector<std::string>{posted});
  bar.clear();
  view->selectImageFilter("Brightness");
  EXPECT_EQ(Doc_Layer_GetFilterCount(c, layer), 1);
  EXPECT_EQ(bar.lines(), std::vector<std::string>{posted});

  bar.clear();
  // An unknown name keeps the present filter but posts the empty bar.
  view->selectImageFilter("no such filter");
  EXPECT_EQ(Doc_Layer_GetFilterCount(c, layer), 1);
  EXPECT_EQ(bar.lines(), std::vector<std::string>{"notificationSetImageFilterBar index=-1"});

  bar.clear();
  // Null removes the layer's filter, and the current filter becomes -1.
  view->selectImageFilter("Null");
  EXPECT_EQ(Doc_Layer_GetFilterCount(c, layer), 0);
  EXPECT_EQ(view->getCurrentFilter(), -1);
  EXPECT_EQ(bar.lines(), std::vector<std::string>{"notificationSetImageFilterBar index=-1"});

  // Without an active layer nothing but the empty bar.
  Doc_Layer_Delete(c, layer, 0);
  ASSERT_LT(Doc_Layer_GetActive(c), 0);
  bar.clear();
  view->selectImageFilter("Brightness");
  view->postImageFilterBar();
  EXPECT_EQ(bar.lines(), std::vector<std::string>(2, "notificationSetImageFilterBar index=-1"));
}

TEST_F(DrawViewServices, TextStateAndTextFromTheEditBox) {
  const CANVAS_HANDLE c = view->canvas();
  view->addTextLayer();
  // addTextLayer leaves the new text layer active.
  const int text = Doc_Layer_GetActive(c);
  ASSERT_EQ(Doc_Layer_GetType(c, text), DOC_LAYER_TEXT);
  TEXT_DRAWING_FORMAT f = Doc_Text_GetFormat(c, text);
  // Read back as red 255, green 128, blue 0: red again sits in the low byte.
  f.FontColor = 0xFF0080FF;
  f.BPx0 = 100, f.BPy0 = 200;
  ASSERT_GE(Doc_Text_SetFormat(c, text, &f, 0), 0);

  BusRecorder posts{"notificationSetTextBarGeneralDrawingFormat", "notificationSetPointBezierPathPanel"};
  view->postTextState(text);
  ASSERT_EQ(posts.lines().size(), 2u);
  EXPECT_NE(posts.lines()[0].find("fontBlue=0 fontGreen=128 fontRed=255 "), std::string::npos) << posts.lines()[0];
  EXPECT_NE(posts.lines()[1].find("pointBezierPath_0_x=700 pointBezierPath_0_y=200 "), std::string::npos)
      << posts.lines()[1];

  EXPECT_EQ(view->getTextDrawingFormat(Doc_Layer_GetIDByOrder(c, 0)).FontColor, 0u) << "a paint layer: zeros";

  // x 700 is what the state post gave for BPx0 100, so the text made from the edit box starts at
  // 100, 200.
  main->showTextSpacingMarker({700, 200});
  view->setTextFromEditBox("a");
  EXPECT_FALSE(main->hasTextSpacingMarker());
  const int made = Doc_Layer_GetActive(c);
  EXPECT_NE(made, text);
  ASSERT_EQ(Doc_Layer_GetType(c, made), DOC_LAYER_TEXT);
  const TEXT_DRAWING_FORMAT g = Doc_Text_GetFormat(c, made);
  EXPECT_EQ(g.BPx0, 100);
  EXPECT_EQ(g.BPy0, 200);
  char buffer[8] = {};
  // A capacity of 7 in the 8-byte zeroed buffer leaves room for the terminator; the count returned
  // is the text's length, 1.
  EXPECT_EQ(Doc_Text_GetText(c, made, buffer, sizeof buffer - 1), 1);
  EXPECT_STREQ(buffer, "a");
}

TEST_F(DrawViewServices, RowsShowTheLayerKindVisibilityAndTheWindowsShare) {
  const CANVAS_HANDLE c = view->canvas();
  view->addTextLayer();
  scene::TableViewCell* textRow = view->tableCellAtIndex(nullptr, 0);
  // The top row is the text layer: its child tagged 12345 shows, and the thumbnail child, tagged
  // 123456, is hidden.
  EXPECT_TRUE(textRow->childByTag(12345)->isVisible());
  EXPECT_FALSE(textRow->childByTag(123456)->isVisible());

  const int paint = Doc_Layer_GetIDByOrder(c, 0);
  Doc_Layer_SetVisible(c, paint, 0);
  scene::TableViewCell* paintRow = view->tableCellAtIndex(nullptr, 1);
  auto* button = dynamic_cast<scene::ControlButton*>(paintRow->childByTag(456));
  ASSERT_NE(button, nullptr);
  // The hidden paint layer's visibility button is selected; a touch-up-inside shows the layer
  // again and deselects it.
  EXPECT_TRUE(button->isSelected());
  auto* thumbnail = dynamic_cast<scene::Sprite*>(paintRow->childByTag(123456));
  ASSERT_TRUE(thumbnail && thumbnail->texture());
  EXPECT_EQ(thumbnail->texture()->pixelsWide(), 150) << "256 x 1200 / 2048";
  // Height likewise: 256 × 800 / 2048 for the 1200 × 800 window.
  EXPECT_EQ(thumbnail->texture()->pixelsHigh(), 100);

  button->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(Doc_Layer_IsVisible(c, paint), 1);
  EXPECT_FALSE(button->isSelected());

  // A window wider than the canvas takes the whole thumbnail, no more.
  tool.view().setFrameSize(2560, 800);
  scene::TableViewCell* wide = view->tableCellAtIndex(nullptr, 1);
  thumbnail = dynamic_cast<scene::Sprite*>(wide->childByTag(123456));
  EXPECT_EQ(thumbnail->texture()->pixelsWide(), 256);
  // Put back to 1200 × 800, the size the widths here are worked out from.
  tool.view().setFrameSize(1200, 800);
}

// The texture's pixels as GL holds them, uploading it first; the binding is put back.
std::vector<std::uint8_t> texturePixels(scene::Texture2D* texture) {
  // Pack alignment 1 lets rows arrive with no padding in a vector of exactly width × height × 4
  // bytes; the old alignment is restored like the binding.
  std::vector<std::uint8_t> pixels(std::size_t(texture->pixelsWide()) * texture->pixelsHigh() * 4);
  const unsigned name = texture->name();
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  return pixels;
}

TEST_F(DrawViewServices, ThumbnailRectReadsThePartOfTheWholeThumbnail) {
  const CANVAS_HANDLE c = view->canvas();
  const int id = Doc_Layer_GetActive(c);
  stroke(-300, -200, 300, 200);
  std::vector<std::uint8_t> whole(256 * 256 * 4), part(150 * 100 * 4, 0x55);
  ASSERT_EQ(Doc_Layer_GetThumbnail(c, id, whole.data()), 0);
  // The 150 × 100 rectangle at (53, 78) is the centre of the 256 × 256 thumbnail: (256 - 150) / 2
  // = 53 and (256 - 100) / 2 = 78.
  ASSERT_EQ(Doc_Layer_GetThumbnailRect(c, id, 53, 78, 150, 100, part.data()), 0);
  bool painted = false;
  for (int y = 0; y < 100; ++y) {
    // Byte offset of pixel (53, 78 + y) in the whole thumbnail, at 4 bytes a pixel.
    const std::uint8_t* row = &whole[(std::size_t(78 + y) * 256 + 53) * 4];
    ASSERT_EQ(std::memcmp(&part[std::size_t(y) * 150 * 4], row, 150 * 4), 0) << "row " << y;
    for (int x = 0; x < 150; ++x) painted |= row[x * 4 + 3] != 0;
  }
  EXPECT_TRUE(painted) << "the stroke crosses the middle";

  struct Case {
    int id, x, y, w, h;
  };
  // Each is refused: negative x or y, zero width or height, 247 + 10 = 257 past the right edge, a
  // height of 257, and an unknown layer id.
  for (const Case k : {Case{id, -1, 0, 10, 10}, Case{id, 0, -1, 10, 10}, Case{id, 0, 0, 0, 10}, Case{id, 0, 0, 10, 0},
                       Case{id, 247, 0, 10, 10}, Case{id, 0, 0, 256, 257}, Case{id + 1000, 0, 0, 10, 10}}) {
    EXPECT_EQ(Doc_Layer_GetThumbnailRect(c, k.id, k.x, k.y, k.w, k.h, part.data()), -1)
        << k.id << ": " << k.x << "," << k.y << " " << k.w << "x" << k.h;
  }
  EXPECT_EQ(Doc_Layer_GetThumbnailRect(c, id, 0, 0, 256, 256, whole.data()), 0) << "the whole thumbnail";
  EXPECT_EQ(Doc_Layer_GetThumbnailRect(c, id, 0, 0, 10, 10, nullptr), -1);

  // The same part copied on the GPU lands where an upload of the read bytes would.
  ASSERT_EQ(Doc_Layer_GetThumbnailRect(c, id, 53, 78, 150, 100, part.data()), 0);
  const std::vector<std::uint8_t> blank(150 * 100 * 4, 0);
  const scene::RefPtr<scene::Texture2D> target(scene::Texture2D::createWithData(blank, 150, 100));
  // One pixel narrower than the rectangle, for the refused copy below.
  const scene::RefPtr<scene::Texture2D> small(scene::Texture2D::createWithData(blank, 149, 100));
  ASSERT_NE(target->name(), 0u);
  ASSERT_EQ(Doc_Layer_CopyThumbnailRect(c, id, 53, 78, 150, 100, target->name()), 0);
  EXPECT_TRUE(texturePixels(target.get()) == part);
  for (const Case k : {Case{id, 247, 0, 10, 10}, Case{id, 0, 0, 0, 10}, Case{id + 1000, 0, 0, 10, 10}})
    EXPECT_EQ(Doc_Layer_CopyThumbnailRect(c, k.id, k.x, k.y, k.w, k.h, target->name()), -1) << k.x << " " << k.w;
  EXPECT_EQ(Doc_Layer_CopyThumbnailRect(c, id, 53, 78, 150, 100, small->name()), -1) << "a texture too narrow";
  EXPECT_EQ(Doc_Layer_CopyThumbnailRect(c, id, 53, 78, 150, 100, 0), -1);
  EXPECT_EQ(Doc_Layer_CopyThumbnailRect(c, id, 53, 78, 150, 100, 987654), -1) << "no such texture";
  // The refused copy left the narrow texture all zeros.
  EXPECT_TRUE(texturePixels(small.get()) == std::vector<std::uint8_t>(149 * 100 * 4, 0));
}

TEST_F(DrawViewServices, ARefreshedRowShowsWhatAFreshRowShows) {
  tools::LayerPanel* panel = tools::LayerPanel::create({200, 398}, {200, 50}, view, view, view);
  main->addChild(panel);
  scene::TableView* table = panel->table();
  stroke(-300, -200, 300, 200);
  table->reloadData();
  scene::TableViewCell* row = table->cellAtIndex(0);
  ASSERT_NE(row, nullptr);
  auto* thumbnail = dynamic_cast<scene::Sprite*>(row->childByTag(123456));
  ASSERT_TRUE(thumbnail && thumbnail->texture());
  scene::Texture2D* made = thumbnail->texture();
  ASSERT_EQ(made->pixelsWide(), 150);
  // Builds a new row from the view, checks that the kept row's sprite has the same texture
  // rectangle and x scale, and returns the new row's pixels.
  const auto freshPixels = [&] {
    auto* fresh = dynamic_cast<scene::Sprite*>(view->tableCellAtIndex(nullptr, 0)->childByTag(123456));
    EXPECT_EQ(thumbnail->textureRect(), fresh->textureRect());
    EXPECT_EQ(thumbnail->scaleX(), fresh->scaleX());
    return texturePixels(fresh->texture());
  };

  // Painted over before the row was ever drawn, then after: each time the row refills the
  // texture it made with what a new row would show.
  std::vector<std::uint8_t> previous;
  // First a diagonal stroke from (-300, 200) to (300, -200), then a horizontal one along y 0.
  for (const int y : {200, 0}) {
    stroke(-300, y, 300, -y);
    table->updateCellAtIndex(0);
    ASSERT_EQ(table->cellAtIndex(0), row);
    // Updating keeps both the cell and its texture object; only the pixels are refilled.
    EXPECT_EQ(thumbnail->texture(), made);
    const std::vector<std::uint8_t> shown = texturePixels(made);
    EXPECT_TRUE(shown == freshPixels()) << "after the stroke through y " << y;
    // previous is empty on the first pass, so this check bites on the second: the horizontal
    // stroke must change the pixels.
    EXPECT_TRUE(shown != previous) << "the stroke through y " << y << " shows";
    previous = shown;
  }

  // Another share of the window: a texture of the new size.
  tool.view().setFrameSize(2560, 800);
  table->updateCellAtIndex(0);
  ASSERT_EQ(table->cellAtIndex(0), row);
  // At 2560 wide the width caps at 256, so the row replaces its 150-wide texture with a new one.
  EXPECT_NE(thumbnail->texture(), made);
  EXPECT_EQ(thumbnail->texture()->pixelsWide(), 256);
  EXPECT_TRUE(texturePixels(thumbnail->texture()) == freshPixels());
  tool.view().setFrameSize(1200, 800);
}

}  // namespace

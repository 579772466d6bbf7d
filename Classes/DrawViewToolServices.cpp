// The document view's services for the painting tools: the layer list as a table, layer commands,
// brushes, colour, background, text, image filters and zoom. Each works on the active layer unless
// it names one, and reports back on the scene bus.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "Bool.h"
#include "BrushValueList.h"
#include "Bridges.h"
#include "CITableViewCell.h"
#include "ControlButton.h"
#include "Dictionary.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "Float.h"
#include "Integer.h"
#include "InterfaceImages.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "String.h"
#include "TableView.h"
#include "Texture2D.h"

namespace {

// Most services first check that a canvas handle is open, hold a DocumentGlScope for as long as
// they call into the document, and end by posting a named notification, often with an Integer,
// String or Dictionary payload, so other views can catch up. The layer table lists layers top
// first: row r stands for layer order count - 1 - r, and each cell's tag keeps that order so its
// visibility button can find its layer again. Button pictures, row thumbnail textures and row
// selection flags are cached in members keyed by cell and reused across refreshes. The filter,
// text and layer commands act on whatever layer the document reports active when they run, except
// getTextDrawingFormat and postTextState, which may be given a layer.
constexpr double kCanvas = DrawView::kCanvasSize;
// Layer thumbnails are expected to be exactly this many pixels on each side; setRowThumbnail does
// nothing for any other size.
constexpr int kThumbnail = 256;
// Tags that let a reused cell's children be found again with childByTag, so each must differ from
// the others within a cell.
constexpr int kVisibleButtonTag = 456;
constexpr int kTextIconTag = 12345;
constexpr int kThumbnailTag = 123456;
constexpr int kFrameTag = 123457;
// selectBrush refuses names longer than this before it appends ".bru".
constexpr std::size_t kBrushNameMax = 59;

// Posts on the shared notification centre, with no payload unless one is given.
void post(const char* name, scene::Ref* object = nullptr) { scene::NotificationCenter::shared().post(name, object); }

// Tells the filter bar to show no filter: index -1 takes the place of the filter table index that
// layerGetFilterParam sends.
void postFilterIndexNone() {
  scene::Dictionary* payload = scene::Dictionary::create();
  payload->set("index", scene::Integer::create(-1));
  post("notificationSetImageFilterBar", payload);
}

// A nine-slice sprite over the whole texture, its rect sized from the texture's pixel width and
// height.
scene::Scale9Sprite* wholeScale9(scene::Texture2D* texture) {
  return scene::Scale9Sprite::createWithTexture(
      texture, scene::Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())));
}

}  // namespace

// ---- the layer list as a table -------------------------------------------------------------------

// The button pictures are looked up once: every row refresh sets them again.
void DrawView::setRowButtonImages(scene::ControlButton* button, bool active) {
  // The order matters: slots 0 and 1 hold the plain visible and hidden pictures, slots 2 and 3 the
  // active-row ones, and the two lines below pick them as active ? 2 : 0 and active ? 3 : 1.
  static constexpr const char* kNames[] = {"layer_cell_visible.png", "layer_cell_invisible.png",
                                           "layer_cell_visible_selected.png", "layer_cell_invisible_selected.png"};
  // Only the first slot is tested, because all four are loaded together in the loop below.
  if (!m_rowButtonTextures[0]) {
    for (std::size_t i = 0; i < m_rowButtonTextures.size(); ++i)
      m_rowButtonTextures[i] = scene::RefPtr<scene::Texture2D>(tools::interfaceTexture(kNames[i]));
  }
  scene::Texture2D* visible = m_rowButtonTextures[active ? 2 : 0].get();
  scene::Texture2D* hidden = m_rowButtonTextures[active ? 3 : 1].get();
  // Tests whether the button's sprite for a state already draws from the given texture, by
  // comparing texture pointers.
  const auto shows = [button](scene::Control::State state, scene::Texture2D* texture) {
    const scene::Scale9Sprite* sprite = button->backgroundSpriteForState(state);
    return sprite && sprite->texture() == texture;
  };
  // A refreshed row mostly keeps its activity: rebuilding the same three sprites is most of
  // the row's own cost.
  if (shows(scene::Control::kStateNormal, visible) && shows(scene::Control::kStateHighlighted, hidden) &&
      shows(scene::Control::kStateSelected, hidden)) {
    return;
  }
  // Normal shows the visible picture and highlighted and selected show the hidden one, so a button
  // set selected for a hidden layer shows the hidden picture.
  button->setBackgroundSpriteForState(wholeScale9(visible), scene::Control::kStateNormal);
  button->setBackgroundSpriteForState(wholeScale9(hidden), scene::Control::kStateHighlighted);
  button->setBackgroundSpriteForState(wholeScale9(hidden), scene::Control::kStateSelected);
  button->setPreferredSize({18, 12});
}

// The middle of the layer's thumbnail, the part of the canvas the window shows (at most all of
// it), read back alone. A row that made its texture at this size before refills it in place,
// copied on the GPU when it can be.
void DrawView::setRowThumbnail(const scene::Node* cell, scene::Sprite* thumbnail, int id) {
  // Thumbnail pixels per window side. For a window a quarter of the canvas wide, cw = 256 / 4 =
  // 64. The clamp to 1..256 gives the whole thumbnail when the window is wider than the canvas,
  // and at least one pixel when it is very small.
  const scene::Size visible = scene::Director::shared().visibleSize();
  const int cw = std::clamp(static_cast<int>(kThumbnail * visible.width / kCanvas), 1, kThumbnail);
  const int ch = std::clamp(static_cast<int>(kThumbnail * visible.height / kCanvas), 1, kThumbnail);
  int tw = 0, th = 0;
  // A failed size query, or a thumbnail that is not 256 by 256, leaves the sprite as it was.
  if (Doc_Layer_GetThumbnailSize(m_hCanvas, id, &tw, &th) < 0 || tw != kThumbnail || th != kThumbnail) return;
  // The crop is centred: for cw = 64, left = (256 - 64) / 2 = 96.
  const int top = (kThumbnail - ch) / 2, left = (kThumbnail - cw) / 2;
  // operator[] makes an empty entry the first time a cell is seen, and the texture made below is
  // stored through this reference.
  scene::RefPtr<scene::Texture2D>& own = m_rowThumbnails[cell];
  scene::Texture2D* texture = own.get();
  // Reuse only when the cached texture is still the one the sprite draws and already has the
  // crop's size; otherwise a new texture is made.
  const bool reuse =
      texture && texture == thumbnail->texture() && texture->pixelsWide() == cw && texture->pixelsHigh() == ch;
  // On the GPU when the texture can be made now (a context is current): no read-back at all.
  if (reuse && texture->name() && Doc_Layer_CopyThumbnailRect(m_hCanvas, id, left, top, cw, ch, texture->name()) >= 0)
    return;
  // One member buffer serves every row, at four bytes per pixel, so it is not reallocated for each
  // refresh.
  std::vector<std::uint8_t>& crop = m_cropPixels;
  crop.resize(std::size_t(cw) * ch * 4);
  if (Doc_Layer_GetThumbnailRect(m_hCanvas, id, left, top, cw, ch, crop.data()) < 0) return;
  // The GPU copy was not possible or failed, so the read-back pixels are uploaded into the
  // existing texture.
  if (reuse && texture->updateWithData(crop)) return;
  // Failing that, a new texture. Holding it in the map keeps a reference, which is what the
  // reference-count pruning in tableCellAtIndex tests.
  texture = scene::Texture2D::createWithData(crop, cw, ch);
  if (!texture) return;
  own = texture;
  thumbnail->setTexture(texture);
  // The texture rect must match the crop, because the sprite was first made with the text icon's
  // picture and its rect.
  thumbnail->setTextureRect(scene::Rect(0, 0, float(cw), float(ch)));
}

scene::Size DrawView::cellSizeForTable(scene::TableView*) { return m_layerRowSize; }

// Also caches the count in m_nLayerCount, which tableCellTouched uses to bound the touched row. A
// negative count from the document gives no rows.
int DrawView::numberOfCellsInTableView(scene::TableView*) {
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  m_nLayerCount = std::max(0, Doc_Layer_GetCount(m_hCanvas));
  return m_nLayerCount;
}

scene::TableViewCell* DrawView::tableCellAtIndex(scene::TableView* table, int row) {
  // A dequeued cell of another type counts as no cell, and a fresh one is built.
  auto* cell = table ? dynamic_cast<tools::CITableViewCell*>(table->dequeueCell()) : nullptr;
  const float W = m_layerRowSize.width, H = m_layerRowSize.height;
  const bool fresh = !cell;
  if (fresh) {
    // Before a cell is built, entries are dropped when they hold no texture or when the map holds
    // the only reference, meaning no sprite still draws that texture.
    std::erase_if(m_rowThumbnails, [](const auto& entry) { return !entry.second || entry.second->referenceCount() == 1; });
    cell = tools::CITableViewCell::create();
    // A new cell can take the address of a freed one, so any entry left under that key is removed
    // before it could be mistaken for this cell's texture.
    m_rowThumbnails.erase(cell);
    cell->setDragEnabled(true);
    cell->setContentSize(m_layerRowSize);
    scene::ControlButton* button = scene::ControlButton::create();
    setRowButtonImages(button, false);
    button->setTag(kVisibleButtonTag);
    button->setPosition({28, H * 0.5f});
    button->setTouchPriority(-10);
    button->addTarget(this, &DrawView::onLayerVisibleButton, scene::Control::kEventTouchUpInside);
    cell->addChild(button);
    scene::Sprite* frame = tools::interfaceSprite("Layer_cell_thumbNail.png");
    const scene::Size frameSize = frame->contentSize();
    // The frame is scaled so its height becomes H - 10, truncated: for H = 60 and a frame 100 high
    // the scale is 0.5.
    const float frameScale = frameSize.height > 0 ? float(static_cast<int>(H - 10)) / frameSize.height : 1;
    frame->setScale(frameScale);
    frame->setPosition({W * 0.5f - 5, H * 0.5f});
    frame->setTag(kFrameTag);
    cell->addChild(frame);
    scene::Sprite* icon = tools::interfaceSprite("layer_cell_thumbNali_text.png");
    icon->setTag(kTextIconTag);
    icon->setPosition({W * 0.5f - 5, H * 0.5f});
    cell->addChild(icon);
    // The thumbnail sprite starts with the text icon's picture until setRowThumbnail gives it a
    // read-back texture; it is flipped in Y for every texture it later shows.
    scene::Sprite* thumbnail = tools::interfaceSprite("layer_cell_thumbNali_text.png");
    thumbnail->setTag(kThumbnailTag);
    thumbnail->setFlipY(true);
    thumbnail->setPosition({W * 0.5f - 5, H * 0.5f});
    cell->addChild(thumbnail);
  }
  // With no canvas the cell is returned built but unfilled.
  if (!m_hCanvas) return cell;
  DocumentGlScope scope;
  m_nLayerCount = Doc_Layer_GetCount(m_hCanvas);
  // Rows list the top layer first: with 5 layers, row 0 is order 4 and row 4 is order 0.
  const int position = m_nLayerCount - 1 - row;
  const int id = Doc_Layer_GetIDByOrder(m_hCanvas, position);
  // The cell's tag carries the layer order, which onLayerVisibleButton reads from the button's
  // parent.
  cell->setTag(position);
  auto* icon = dynamic_cast<scene::Sprite*>(cell->childByTag(kTextIconTag));
  auto* thumbnail = dynamic_cast<scene::Sprite*>(cell->childByTag(kThumbnailTag));
  const int type = Doc_Layer_GetType(m_hCanvas, id);
  // Text layers show the fixed text icon and other layers the thumbnail. If the thumbnail child is
  // missing, a non-text row is left as it was.
  if (type == DOC_LAYER_TEXT) {
    if (icon) icon->setVisible(true);
    if (thumbnail) thumbnail->setVisible(false);
  } else if (thumbnail) {
    setRowThumbnail(cell, thumbnail, id);
    scene::Node* frame = cell->childByTag(kFrameTag);
    const scene::Size frameSize = frame ? frame->contentSize() : scene::Size{1, 1};
    // Thumbnail width is the frame's width scaled to H - 10, less 4: a frame 80 wide and 100 high
    // with H = 60 gives 80 * 50 / 100 - 4 = 36, shown 46 high.
    const float tw2 = frameSize.height > 0 ? frameSize.width * (H - 10) / frameSize.height - 4 : 1;
    tools::scaleToSize(thumbnail, {tw2, H - 14});
    thumbnail->setVisible(true);
    if (icon) icon->setVisible(false);
  }
  auto* button = dynamic_cast<scene::ControlButton*>(cell->childByTag(kVisibleButtonTag));
  // The document reports 0 for a hidden layer, and the button is selected exactly when its layer
  // is hidden.
  const bool hidden = Doc_Layer_IsVisible(m_hCanvas, id) == 0;
  const bool active = id == Doc_Layer_GetActive(m_hCanvas);
  if (button) {
    setRowButtonImages(button, active);
    button->setSelected(hidden);
  }
  // A row's selection pictures are looked up by name: set them only when the selection changes.
  const auto known = m_rowSelected.find(cell);
  // A fresh cell is always set, since m_rowSelected may still hold a flag left under the same
  // address by a freed cell.
  if (fresh || known == m_rowSelected.end() || known->second != active) {
    cell->setSelected(active);
    m_rowSelected[cell] = active;
  }
  // Drawing the active row also matches the tool to the layer type: a text layer while drawing or
  // erasing selects the text tool, and a paint layer while in text state selects the brush tool.
  if (active) {
    if (MainView* main = mainView()) {
      if (type == DOC_LAYER_TEXT && (m_nState == kSketoraStateDraw || m_nState == kSketoraStateEraser)) {
        main->selectTextTool();
      } else if (type == DOC_LAYER_PAINT && m_nState == kSketoraStateText) {
        main->selectBrushTool();
      }
    }
  }
  return cell;
}

void DrawView::tableCellTouched(scene::TableView*, scene::TableViewCell* cell) {
  if (!m_hCanvas || !cell) return;
  // While a transform is pending the active layer does not change; the user is alerted instead.
  if (m_bTransformPending) {
    postAlertApplyTransform();
    return;
  }
  DocumentGlScope scope;
  storeActiveLayer();
  // The touched row is checked against the count cached by the last table query.
  if (cell->idx() < 0 || cell->idx() >= m_nLayerCount) return;
  // The previous active row, to reload it: with 5 layers and active order 1 it is row 3. It uses
  // m_nActiveLayerOrder as it stands after storeActiveLayer.
  const int oldRow = m_nLayerCount - m_nActiveLayerOrder - 1;
  const int position = m_nLayerCount - 1 - cell->idx();
  const int id = Doc_Layer_GetIDByOrder(m_hCanvas, position);
  Doc_Layer_SetActive(m_hCanvas, id);
  m_nActiveLayerID = id;
  m_nActiveLayerOrder = position;
  onActiveLayerChanged();
  // Both rows are reloaded so the old one loses its selection and the new one gains it.
  post("notificationTableViewReloadCell", scene::Integer::create(oldRow));
  post("notificationTableViewReloadCell", scene::Integer::create(cell->idx()));
  // In image state the filter bar is refilled from the new active layer's filters.
  if (m_nState == kSketoraStateImage) postImageFilterBar();
}

void DrawView::tableCellMoved(int fromRow, int toRow) {
  std::printf("%d,%d\n", fromRow, toRow);
  std::fflush(stdout);
  // A drop on no row is no move.
  if (!m_hCanvas || toRow < 0 || fromRow < 0) return;
  DocumentGlScope scope;
  const int count = Doc_Layer_GetCount(m_hCanvas);
  // Both rows must lie within the document's current count, not the cached one.
  if (fromRow >= count || toRow >= count) return;
  Doc_Layer_ChangeOrder(m_hCanvas, Doc_Layer_GetIDByOrder(m_hCanvas, count - 1 - fromRow), count - 1 - toRow);
  Doc_RefreshLayers(m_hCanvas);
  post("notificationTableViewReload");
}

void DrawView::onLayerVisibleButton(scene::Ref* sender) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  if (!m_hCanvas || !button || !button->parent()) return;
  DocumentGlScope scope;
  // The parent cell's tag is the layer order set when the row was filled.
  const int id = Doc_Layer_GetIDByOrder(m_hCanvas, button->parent()->tag());
  const bool visible = Doc_Layer_IsVisible(m_hCanvas, id) != 0;
  Doc_Layer_SetVisible(m_hCanvas, id, visible ? 0 : 1);
  // The button follows the visibility read back from the document, not the value just asked for.
  button->setSelected(Doc_Layer_IsVisible(m_hCanvas, id) == 0);
}

// ---- layer commands ------------------------------------------------------------------------------

int DrawView::getLayerCount() {
  DocumentGlScope scope;
  return m_hCanvas ? Doc_Layer_GetCount(m_hCanvas) : 0;
}

int DrawView::getActiveLayerOrder() {
  // -1 without a canvas, as no order can be read.
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  return Doc_Layer_GetOrder(m_hCanvas, Doc_Layer_GetActive(m_hCanvas));
}

void DrawView::addLayer() {
  if (!m_hCanvas) return;
  if (m_bTransformPending) {
    postAlertApplyTransform();
    return;
  }
  DocumentGlScope scope;
  // The new paint layer goes just above the active layer's order.
  Doc_Layer_AddPaint(m_hCanvas, Doc_Layer_GetOrder(m_hCanvas, Doc_Layer_GetActive(m_hCanvas)) + 1);
  onActiveLayerChanged();
  post("notificationTableViewReload");
}

void DrawView::addTextLayer() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  // Unlike addLayer, this posts the add notification before the layer exists and has no
  // pending-transform check.
  post("notificationTableViewAddLayer");
  Doc_Layer_Add(m_hCanvas, Doc_Layer_GetOrder(m_hCanvas, Doc_Layer_GetActive(m_hCanvas)) + 1, DOC_LAYER_TEXT);
  storeActiveLayer();
  post("notificationTableViewReload");
}

void DrawView::deleteLayer() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  m_nLayerCount = Doc_Layer_GetCount(m_hCanvas);
  // The last remaining layer is never deleted, but the table is still refreshed and reloaded
  // below.
  if (m_nLayerCount > 1) {
    Doc_Layer_Delete(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), 0);
    storeActiveLayer();
  }
  onActiveLayerChanged();
  post("notificationTableViewReload");
}

void DrawView::clearLayer() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  const int type = Doc_Layer_GetType(m_hCanvas, active);
  // A text layer is cleared by emptying its text and a paint layer by clearing its pixels; layers
  // of other types are only refreshed.
  if (type == DOC_LAYER_TEXT) {
    Doc_Text_SetText(m_hCanvas, active, "");
  } else if (type == DOC_LAYER_PAINT) {
    Doc_Layer_Clear(m_hCanvas, active);
  }
  Doc_RefreshActiveLayer(m_hCanvas);
  onActiveLayerChanged();
  post("notificationTableViewReload");
}

// Returns the value just stored.
bool DrawView::setAutoSelection(bool on) { return m_bAutoSelection = on; }

int DrawView::setLayerMoveOffset(int dx, int dy) {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  // -1 when there is no active layer, otherwise whatever the document returns.
  return active < 0 ? -1 : Doc_Layer_SetMoveOffset(m_hCanvas, active, dx, dy);
}

void DrawView::setLayerOffset(int x, int y) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  if (active < 0) return;
  Doc_Layer_SetOffset(m_hCanvas, active, x, y);
  Doc_RefreshActiveLayer(m_hCanvas);
}

void DrawView::setLayerAlpha(int alpha, bool commit) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  // The commit flag is passed to the document as 1 or 0; nothing happens without an active layer.
  if (active >= 0) Doc_Layer_SetAlpha(m_hCanvas, active, alpha, commit ? 1 : 0);
}

int DrawView::getLayerAlpha() {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  return active < 0 ? -1 : Doc_Layer_GetAlpha(m_hCanvas, active);
}

tools::IntRect DrawView::getCanvasViewRect() {
  tools::IntRect r;
  // Without a canvas the rect keeps its default values.
  if (!m_hCanvas) return r;
  DocumentGlScope scope;
  Doc_GetViewRect(m_hCanvas, &r.x, &r.y, &r.width, &r.height);
  return r;
}

tools::IntRect DrawView::getCanvasBoundRect() {
  tools::IntRect r;
  if (!m_hCanvas) return r;
  DocumentGlScope scope;
  Doc_GetBoundRect(m_hCanvas, -1, &r.x, &r.y, &r.width, &r.height);
  return r;
}

// Packs red into the low byte, green into the next and blue above them: (255, 128, 0) gives
// 0x0080FF. If any channel is outside 0..255, m_nColor is left unchanged.
int DrawView::setColor(int red, int green, int blue) {
  const auto inRange = [](int c) { return c >= 0 && c <= 255; };
  if (inRange(red) && inRange(green) && inRange(blue))
    m_nColor = std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16;
  return red;
}

// ---- brushes -------------------------------------------------------------------------------------

// The new brush is made first: a name the package lacks keeps the old one.
void DrawView::selectBrush(const std::string& name) {
  if (!m_hCanvas) return;
  // Checked before the scope is opened, so a refused name costs no document call.
  if (name.size() > kBrushNameMax) {
    std::fprintf(stderr, "tamlivo: brush name longer than %zu bytes refused\n", kBrushNameMax);
    return;
  }
  DocumentGlScope scope;
  CR_HBRUSH brush = Doc_Brush_CreateFromPackage(m_hCanvas, (name + ".bru").c_str());
  if (!brush) {
    std::fprintf(stderr, "tamlivo: no brush \"%s\" in the brush package\n", name.c_str());
    return;
  }
  // The old brush is destroyed only after the new one exists.
  Doc_Brush_Destroy(m_hCanvas, m_pBrush);
  m_pBrush = brush;
  tools::BrushValueList& list = tools::getBrushValueList();
  // Values are recorded only the first time a name is selected, so values already kept for that
  // name are not overwritten; m_fPressure is taken as it stands now.
  if (!tools::hasBrushValues(list, name)) {
    tools::addBrushValues(list, name, Doc_Brush_GetParam(m_hCanvas, brush, 3), Doc_Brush_GetParam(m_hCanvas, brush, 0),
                          m_fPressure, Doc_Brush_GetParam(m_hCanvas, brush, 4));
  }
}

void DrawView::setBrushSetting(int setting, float value) {
  // Setting 5 is kept in the view as m_fPressure instead of being passed to the brush, and is
  // stored even with no canvas or brush.
  if (setting == 5) {
    m_fPressure = value;
    return;
  }
  if (!m_hCanvas || !m_pBrush) return;
  DocumentGlScope scope;
  Doc_Brush_SetParam(m_hCanvas, m_pBrush, setting, value);
}

// ---- background ----------------------------------------------------------------------------------

void DrawView::setBackgroundImage(const std::string& name, bool fromResource, bool tiled) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  // The result is not checked: the name is stored and the background cell told of it whatever the
  // document does.
  Doc_SetBackground(m_hCanvas, name.c_str(), fromResource ? 1 : 0, tiled ? 1 : 0);
  m_strBackground = name;
  post("notificationSetBackgroundCell", scene::String::create(name));
}

void DrawView::setBackgroundZoom(float zoom, bool commit) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_SetBackgroundRatio(m_hCanvas, zoom, commit ? 1 : 0);
}

float DrawView::getBackgroundZoom() {
  // 0 without a canvas.
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  return Doc_GetBackgroundRatio(m_hCanvas);
}

// ---- text ----------------------------------------------------------------------------------------

TEXT_DRAWING_FORMAT DrawView::getTextDrawingFormat(int layer) {
  // An empty format is returned with no canvas or when the layer is not a text layer; -1 names the
  // active layer.
  if (!m_hCanvas) return {};
  DocumentGlScope scope;
  const int id = layer == -1 ? Doc_Layer_GetActive(m_hCanvas) : layer;
  if (Doc_Layer_GetType(m_hCanvas, id) != DOC_LAYER_TEXT) return {};
  return Doc_Text_GetFormat(m_hCanvas, id);
}

int DrawView::setTextDrawingFormat(const TEXT_DRAWING_FORMAT& format, bool record) {
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  // Only a format the document accepted causes a refresh; 0 is returned either way.
  if (Doc_Text_SetFormat(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), &format, record ? 1 : 0) >= 0)
    Doc_RefreshActiveLayer(m_hCanvas);
  return 0;
}

int DrawView::setTextFromEditBox(const std::string& text) {
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  MainView* main = mainView();
  scene::Node* marker = main ? main->textSpacingMarker() : nullptr;
  // With no spacing marker, the text replaces the active layer's text.
  if (!marker) {
    if (Doc_Text_SetText(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), text.c_str()) >= 0)
      Doc_RefreshActiveLayer(m_hCanvas);
    return 0;
  }
  // A new text layer starting where the marker stands.
  const scene::Point p = marker->position();
  main->removeTextSpacingMarker();
  addTextLayer();
  // The view rect is read again so the window point maps onto the canvas as it is now.
  readViewRect();
  const scene::Point q = canvasPointOfWindow(p);
  const int layer = Doc_Layer_GetActive(m_hCanvas);
  TEXT_DRAWING_FORMAT f = getTextDrawingFormat(layer);
  // The whole text box moves by the same offset as its first corner: BPx0 10 moved to q.x 110
  // gives dx 100, so BPx1 50 becomes 150. The offsets are truncated to int while BPx0 and BPy0
  // take q exactly.
  const int dx = static_cast<int>(q.x - f.BPx0), dy = static_cast<int>(q.y - f.BPy0);
  f.BPx0 = q.x, f.BPy0 = q.y;
  f.BPx1 += float(dx), f.BPy1 += float(dy);
  f.BPx2 += float(dx), f.BPy2 += float(dy);
  f.BPx3 += float(dx), f.BPy3 += float(dy);
  // Recorded with flag 1, then the text is set, so the text is laid out in the moved box.
  Doc_Text_SetFormat(m_hCanvas, layer, &f, 1);
  Doc_Text_SetText(m_hCanvas, layer, text.c_str());
  Doc_RefreshActiveLayer(m_hCanvas);
  // The text bars then show the new layer's text and format.
  postTextState(layer);
  return 0;
}

void DrawView::onTextEditEnded() {
  MainView* main = mainView();
  // Nothing happens unless a spacing marker is showing.
  if (!main || !main->textSpacingMarker()) return;
  main->removeTextSpacingMarker();
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  if (Doc_Layer_GetType(m_hCanvas, active) == DOC_LAYER_TEXT) postTextState(active);
}

void DrawView::onTextFontChanged(scene::Ref* font) {
  auto* dict = dynamic_cast<scene::Dictionary*>(font);
  if (!dict || !m_hCanvas) return;
  auto* name = dict->get<scene::String>("fontName");
  int size = 0;
  // The size may arrive as Float or Integer and is truncated to int; if neither is present it
  // stays 0.
  if (auto* f = dict->get<scene::Float>("fontSize")) size = static_cast<int>(f->value());
  else if (auto* i = dict->get<scene::Integer>("fontSize")) size = i->value();
  if (!name) return;
  DocumentGlScope scope;
  if (Doc_Text_SetFont(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), name->value().c_str(), size, 0) >= 0)
    Doc_RefreshActiveLayer(m_hCanvas);
}

void DrawView::setTextRenderFlag(int flag) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  if (Doc_Layer_GetType(m_hCanvas, active) != DOC_LAYER_TEXT) return;
  Doc_Text_SetRenderFlag(m_hCanvas, active, flag ? 1 : 0);
  Doc_RefreshActiveLayer(m_hCanvas);
}

void DrawView::postTextState(int layer) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  // The first call, with no buffer, returns the text length; a negative length counts as 0.
  const int n = std::max(0, Doc_Text_GetText(m_hCanvas, layer, nullptr, 0));
  // One extra byte, all zeroed, keeps the string terminated when n bytes are written.
  std::vector<char> text(std::size_t(n) + 1, '\0');
  Doc_Text_GetText(m_hCanvas, layer, text.data(), n);
  post("notificationSetTextBarEditbox", scene::String::create(text.data()));

  const TEXT_DRAWING_FORMAT f = Doc_Text_GetFormat(m_hCanvas, layer);
  scene::Dictionary* general = scene::Dictionary::create();
  // Colours unpack with the same layout setColor packs: red in the low byte, blue at bits 16.
  general->set("fontBlue", scene::Integer::create(int((f.FontColor >> 16) & 255)));
  general->set("fontGreen", scene::Integer::create(int((f.FontColor >> 8) & 255)));
  general->set("fontRed", scene::Integer::create(int(f.FontColor & 255)));
  general->set("edgeRed", scene::Integer::create(int(f.EdgeColor & 255)));
  general->set("edgeGreen", scene::Integer::create(int((f.EdgeColor >> 8) & 255)));
  general->set("edgeBlue", scene::Integer::create(int((f.EdgeColor >> 16) & 255)));
  general->set("aglinment", scene::Integer::create(f.Align));
  general->set("spacing", scene::Float::create(f.Spacing));
  general->set("textStyleIndex", scene::Integer::create(f.TextStyleIndex));
  post("notificationSetTextBarGeneralDrawingFormat", general);

  scene::Dictionary* advanced = scene::Dictionary::create();
  advanced->set("edgeScale", scene::Float::create(f.EScale));
  advanced->set("edgeLineWidth", scene::Float::create(f.EWidth));
  advanced->set("edgeEnabled", scene::Bool::create(f.bEdge != 0));
  advanced->set("edgeFilled", scene::Bool::create(f.bEFilled != 0));
  advanced->set("textMode", scene::Integer::create(f.TxtMode));
  advanced->set("lineSpacing", scene::Float::create(f.LineS));
  advanced->set("lineWidth", scene::Integer::create(f.LineW));
  post("notificationSetEdgePanelAdvanceDrawingFormat", advanced);

  // The path points are posted last, after both format panels.
  postBezierPathPoints(layer);
}

// Only the edit box and general format are reset: colours and alignment 0, spacing 1, style 0. No
// advanced panel or path points are posted.
void DrawView::postDefaultTextState() {
  post("notificationSetTextBarEditbox", scene::String::create(""));
  scene::Dictionary* general = scene::Dictionary::create();
  for (const char* key : {"fontBlue", "fontGreen", "fontRed", "edgeRed", "edgeGreen", "edgeBlue", "aglinment"})
    general->set(key, scene::Integer::create(0));
  general->set("spacing", scene::Float::create(1.0f));
  general->set("textStyleIndex", scene::Integer::create(0));
  post("notificationSetTextBarGeneralDrawingFormat", general);
}

// ---- image filters -------------------------------------------------------------------------------

void DrawView::selectImageFilter(const std::string& name) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  // A negative count is taken to mean there is no active layer.
  const int n = Doc_Layer_GetFilterCount(m_hCanvas, active);
  int table = -1;
  // No active layer, or a name the filter table lacks: nothing to show.
  if (n < 0 || (name != "Null" && Doc_Filter_GetAlgorithmFromName(name.c_str(), &table) < 0)) {
    postFilterIndexNone();
    return;
  }
  // Defaults to the last filter in the chain, or -1 when the chain is empty.
  m_nCurrentFilter = n - 1;
  // "Null" removes only the last filter; with an empty chain nothing is removed and nothing is
  // posted.
  if (name == "Null") {
    if (n == 0) return;
    Doc_Layer_RemoveFilter(m_hCanvas, active, n - 1);
    Doc_RefreshActiveLayer(m_hCanvas);
    m_nCurrentFilter = -1;
    postFilterIndexNone();
    return;
  }
  // A filter already in the chain is selected and its parameters posted, with no change to the
  // chain.
  for (int i = 0; i < n; ++i) {
    char buffer[DOC_UNI_VALUE_SIZE] = {};
    if (Doc_Layer_GetFilterName(m_hCanvas, active, i, buffer) >= 0 && name == buffer) {
      m_nCurrentFilter = i;
      layerGetFilterParam(name, i);
      return;
    }
  }
  // The bar keeps at most one filter in the chain: it replaces the last.
  if (n > 0) Doc_Layer_RemoveFilter(m_hCanvas, active, n - 1);
  // Added after the last filter is removed, so the new one takes its place at the end.
  Doc_Layer_AddFilter(m_hCanvas, active, name.c_str());
  // The index is read back after the add, not assumed.
  m_nCurrentFilter = Doc_Layer_GetFilterCount(m_hCanvas, active) - 1;
  Doc_RefreshActiveLayer(m_hCanvas);
  layerGetFilterParam(name, m_nCurrentFilter);
}

int DrawView::setImageFilterParams(int parameter, UNI_VALUE value, bool record) {
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  // Writes into the chain slot that selectImageFilter or postImageFilterBar last chose; record is
  // passed as 1 or 0.
  Doc_Layer_SetFilterParam(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), m_nCurrentFilter, parameter, value,
                           record ? 1 : 0);
  Doc_RefreshActiveLayer(m_hCanvas);
  return 0;
}

void DrawView::postImageFilterBar() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  const int n = Doc_Layer_GetFilterCount(m_hCanvas, active);
  // A layer with no filters, or a failed count, shows no filter.
  if (n <= 0) {
    postFilterIndexNone();
    return;
  }
  char buffer[DOC_UNI_VALUE_SIZE] = {};
  // The result is not checked: on failure the buffer stays zeroed, the name lookup in
  // layerGetFilterParam fails, and no filter is shown.
  Doc_Layer_GetFilterName(m_hCanvas, active, n - 1, buffer);
  layerGetFilterParam(buffer, n - 1);
  // Set after posting, so setImageFilterParams then writes to the filter the bar shows.
  m_nCurrentFilter = n - 1;
}

int DrawView::layerGetFilterParam(const std::string& name, int chainIndex) {
  if (!m_hCanvas) return 0;
  DocumentGlScope scope;
  int table = -1;
  // The filter table index is needed to read the parameter descriptions; without it the bar shows
  // no filter.
  if (chainIndex < 0 || Doc_Filter_GetAlgorithmFromName(name.c_str(), &table) < 0 || table < 0) {
    postFilterIndexNone();
    return 0;
  }
  const int active = Doc_Layer_GetActive(m_hCanvas);
  const int k = Doc_Filter_GetParamCount2(table);
  scene::Dictionary* payload = scene::Dictionary::create();
  char key[DOC_UNI_VALUE_SIZE];
  // Keys are built per parameter as paramIndex<i>. Types 3 and 4 are split into three colour
  // channels in the same layout as the text colours, type 1 becomes a Float, and type 7 stops the
  // loop with -1 and nothing posted. Every other parameter still gets its name.
  for (int i = 0; i < k; ++i) {
    const UNI_VARIABLE r = Doc_Filter_GetParam2(table, i);
    const UNI_VALUE v = Doc_Layer_GetFilterParam(m_hCanvas, active, chainIndex, i);
    if (r.nType == 3 || r.nType == 4) {
      std::snprintf(key, sizeof key, "paramIndex%dBlue", i);
      payload->set(key, scene::Integer::create(int((v.uValue >> 16) & 255)));
      std::snprintf(key, sizeof key, "paramIndex%dGreen", i);
      payload->set(key, scene::Integer::create(int((v.uValue >> 8) & 255)));
      std::snprintf(key, sizeof key, "paramIndex%dRed", i);
      payload->set(key, scene::Integer::create(int(v.uValue & 255)));
    } else if (r.nType == 1) {
      std::snprintf(key, sizeof key, "paramIndex%d", i);
      payload->set(key, scene::Float::create(v.fValue));
    } else if (r.nType == 7) {
      std::fprintf(stderr, "tamlivo: filter parameter of type 7 in \"%s\"\n", name.c_str());
      return -1;
    }
    std::snprintf(key, sizeof key, "paramIndex%dName", i);
    // strnlen bounds the name to its array, so a name with no terminator still yields a string.
    payload->set(key, scene::String::create(std::string(r.szName, strnlen(r.szName, sizeof r.szName))));
  }
  // "index" carries the filter table index, where -1 from postFilterIndexNone means none.
  payload->set("index", scene::Integer::create(table));
  post("notificationSetImageFilterBar", payload);
  return 0;
}

// ---- zoom ----------------------------------------------------------------------------------------

// A run of zoom changes refreshes the layers once, half a second after the last.
void DrawView::onZoomValue(scene::Ref* value) {
  auto* percent = dynamic_cast<scene::Integer*>(value);
  // A percentage below 1 is refused, which also rules out dividing by zero below.
  if (!percent || percent->value() < 1 || !m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  const double s = percent->value() / 100.0;
  // Zoom is measured from the initial view size: an initial width of 1000 at 200% gives 500, and
  // with x = 0 and w = 1000 the new view starts at 250, keeping its centre.
  const double nw = m_nInitialViewWidth / s, nh = m_nInitialViewHeight / s;
  const int nx = static_cast<int>(x + (w - nw) * 0.5), ny = static_cast<int>(y + (h - nh) * 0.5);
  // m_rcView keeps the unrounded size, while the document gets truncated ints.
  m_rcView = scene::Rect(float(nx), float(ny), float(nw), float(nh));
  Doc_SetViewRect(m_hCanvas, nx, ny, static_cast<int>(nw), static_cast<int>(nh));
  // Unscheduling first restarts the half-second delay on each change, so only the last change in a
  // run refreshes the layers.
  unschedule(&DrawView::refreshLayers);
  scheduleOnce(&DrawView::refreshLayers, 0.5f);
}

void DrawView::refreshLayers(float) {
  // The counter is raised even when there is no canvas to refresh.
  ++m_nZoomRefreshes;
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_RefreshLayers(m_hCanvas);
}

void DrawView::zoomInStep() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  // Shrinks the view by 10% about its centre: x = 0, w = 1000 becomes x = 50, w = 900.
  Doc_SetViewRect(m_hCanvas, static_cast<int>(x + 0.05 * w), static_cast<int>(y + 0.05 * h),
                  static_cast<int>(0.9 * w), static_cast<int>(0.9 * h));
  Doc_RefreshLayers(m_hCanvas);
}

void DrawView::zoomOutStep() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  // Grows the view by 10% about its centre: w = 1000 becomes x = -50, w = 1100. It does not
  // exactly undo a zoom-in, since 900 grows to 990.
  Doc_SetViewRect(m_hCanvas, static_cast<int>(x - 0.05 * w), static_cast<int>(y - 0.05 * h),
                  static_cast<int>(1.1 * w), static_cast<int>(1.1 * h));
  Doc_RefreshLayers(m_hCanvas);
}

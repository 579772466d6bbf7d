/*
 * Builds the layer panel: a layer table filled by an outside data source, a fixed background row
 * under it, and a bottom strip with add, delete and clear buttons. Table-reload and layer-added
 * notifications keep the scroll offset in range after each change. A background name becomes a
 * thumbnail decoded by a PictureLoader, which is polled every frame until its result arrives. The
 * draw view supplies the layer count and performs adds and deletes, and m_justAdded carries an add
 * over to the next reload.
 */
#include "LayerPanel.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "Integer.h"
#include "InterfaceImages.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "PictureLoader.h"
#include "Resources.h"
#include "String.h"
#include "ToolHost.h"

namespace tools {

namespace {

// Row height used by onReload's offset arithmetic; the cell size passed to create is not used
// there.
constexpr float kRowHeight = 50;
// The side the document's background fits its picture to: the thumbnail asks alike, so that the
// two share one decode.
constexpr int kBackgroundPictureSide = 2048;

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a bad path as not a file instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

LayerPanel* LayerPanel::create(scene::Size panelSize, scene::Size cellSize, DrawViewServices* view,
                               CITableViewDataSource* source, CITableViewDelegate* delegate) {
  auto* panel = new LayerPanel;
  // Both the base init and build must succeed; otherwise the new object is released and null is
  // returned.
  if (!panel->init() || !panel->build(panelSize, cellSize, view, source, delegate)) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

LayerPanel::~LayerPanel() {
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  // Observers are removed first, so the bus keeps no pointer to this panel.
  bus.removeObserver(this, "notificationTableViewReload");
  bus.removeObserver(this, "notificationTableViewAddLayer");
  removeAllChildren(true);
  if (m_table) m_table->release();
}

scene::ControlButton* LayerPanel::makeButton(const char* image, scene::Point at, const char* tip,
                                             void (LayerPanel::*action)(scene::Ref*)) {
  scene::Texture2D* texture = interfaceTexture(image);
  // Insets over the whole picture give a plain stretch to the 30 x 20 size below.
  const scene::Rect whole(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh()));
  scene::ControlButton* button = scene::ControlButton::create(interfaceScale9(image, whole));
  button->setPreferredSize({30, 20});
  button->setPosition(at);
  m_bottom->addChild(button, 1);
  button->addTarget(this, action, scene::Control::kEventTouchUpInside);
  button->setTouchPriority(-10);
  setToolTip(button, tip);
  return button;
}

bool LayerPanel::build(scene::Size panelSize, scene::Size cellSize, DrawViewServices* view,
                       CITableViewDataSource* source, CITableViewDelegate* delegate) {
  m_view = view;
  m_thumbnailLoader = std::make_unique<imageio::PictureLoader>();
  const float W = panelSize.width, H = panelSize.height, cw = cellSize.width, ch = cellSize.height;
  setName("LayerPanel");
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  bus.addObserver(this, &LayerPanel::onReload, "notificationTableViewReload");
  bus.addObserver(this, &LayerPanel::onLayerAdded, "notificationTableViewAddLayer");
  CIPanel::setContentSize(panelSize);
  removeDoneButton();
  const float B = getBarHeight();

  // The table's height leaves room for the 25-point strip, the background row of height ch and the
  // top bar, and it sits just above the background row.
  m_table = CITableView::create(source, {W, H - 25 - ch - B});
  if (!m_table) return false;
  m_table->setDirection(scene::ScrollView::Direction::Vertical);
  m_table->setPosition(scene::Point{0, ch + 25});
  m_table->setDelegate(delegate);
  addChild(m_table, 0);
  m_table->reloadData();

  m_backgroundCell = scene::Layer::create();
  m_backgroundCell->setPosition(scene::Point{0, 25});
  m_backgroundCell->setContentSize(cellSize);
  addChild(m_backgroundCell, 1);
  scene::Sprite* cellBack = interfaceSprite("layer_cell_normal.png");
  scaleToSize(cellBack, cellSize);
  cellBack->setPosition(scene::Point{cw / 2, ch / 2});
  m_backgroundCell->addChild(cellBack);
  // The cell height less 10: a 50-high cell gives 40, and takeThumbnail derives its fitting box
  // from this value.
  m_thumbnailHeight = ch - 10;
  scene::Sprite* frame = interfaceSprite("layer_cell_layerbg.png");
  if (frame->contentSize().height > 0) frame->setScale(m_thumbnailHeight / frame->contentSize().height);
  frame->setPosition(scene::Point{cw / 2 - 40, ch / 2});
  m_backgroundCell->addChild(frame, 1);
  if (scene::Label* label = scene::Label::create("Background", "Arial", 12)) {
    label->setColor({0, 0, 0});
    label->setPosition(scene::Point{cw / 2 + 30, ch / 2});
    m_backgroundCell->addChild(label, 1);
  }

  m_bottom = scene::Layer::create();
  m_bottom->setPosition(scene::Point{0, 0});
  m_bottom->setContentSize({W, 25});
  addChild(m_bottom, 1);
  scene::Sprite* strip = interfaceSprite("colorpanel_bottom.png");
  scaleToSize(strip, {W, 25});
  strip->setPosition(scene::Point{W / 2, 12});
  m_bottom->addChild(strip);
  m_addButton = makeButton("layer_btn_add.png", {W - 55, 12}, "Add layer", &LayerPanel::onAddLayer);
  m_deleteButton = makeButton("layer_btn_del.png", {W - 25, 12}, "Delete layer", &LayerPanel::onDeleteLayer);
  m_clearButton = makeButton("Layer_btn_clear.png", {25, 12}, "Clear layer", &LayerPanel::onClearLayer);
  return true;
}

bool LayerPanel::touchBegan(scene::Touch* touch) {
  if (!CIPanel::touchBegan(touch)) return false;
  const scene::Point p = convertToNodeSpace(touch->location());
  // A fixed region marks the background row: x from 0 to 200 and y from 25 to 75, the 50-point row
  // resting on the strip. The touch is claimed wherever it lands.
  if (p.x >= 0 && p.x <= 200 && p.y >= 25 && p.y <= 75) openBackgroundPanel();
  return true;
}

void LayerPanel::openBackgroundPanel() { scene::NotificationCenter::shared().post("notificationBackgroundPanelOpen"); }

void LayerPanel::onAddLayer(scene::Ref*) {
  if (!m_view) return;
  // Set before addLayer, so the following reload shifts the offset by one row.
  m_justAdded = true;
  m_view->addLayer();
}

void LayerPanel::onDeleteLayer(scene::Ref*) {
  if (m_view) m_view->deleteLayer();
}

void LayerPanel::onClearLayer(scene::Ref*) { ToolHost::current().postClearLayer(); }

void LayerPanel::onLayerAdded(scene::Ref*) { m_justAdded = true; }

void LayerPanel::onReloadCell(scene::Ref* row) {
  auto* index = dynamic_cast<scene::Integer*>(row);
  if (index && m_table) m_table->updateCellAtIndex(index->value());
}

void LayerPanel::onReload(scene::Ref*) {
  if (!m_table) return;
  const scene::Point offset = m_table->contentOffset();
  float y = offset.y;
  // After an add, the offset moves down one row height (50) for a single reload only.
  if (m_justAdded) {
    y -= kRowHeight;
    m_justAdded = false;
  }
  m_table->reloadData();
  const int n = m_view ? m_view->getLayerCount() : 0;
  const float c = kRowHeight * float(n);
  // Truncated to whole points before the comparisons below.
  const float v = float(static_cast<int>(m_table->viewSize().height));
  // If all rows fit (v >= c), y = v - c pins them to the top: a view of 300 with 4 layers gives y
  // = 100. Otherwise a positive offset clamps to 0, and a negative one that leaves blank space (v
  // = 300, 8 layers, y = -150 gives 450 > 400) is pulled back to -100.
  if (v >= c) {
    y = v - c;
  } else if (y > 0) {
    y = 0;
  } else if (v - y > c && y < 0) {
    y = v - c;
  }
  m_table->setContentOffset({offset.x, y}, false);
}

void LayerPanel::scrollByWheel(float, float dy) {
  if (!m_table) return;
  const scene::Point offset = m_table->contentOffset();
  const float low = m_table->minContainerOffset().y, high = m_table->maxContainerOffset().y;
  // Content shorter than the view has low above high: low it is, which keeps the rows at the top.
  m_table->setContentOffset({offset.x, std::max(low, std::min(high, offset.y - 3 * dy))}, false);
}

// Background names come from documents: a bare name is a bundle picture, anything else must be a
// regular file. The picture is decoded off the window's thread, the program's own excepted, fitted
// as the document's background fits it: asked for in the same turn, the two share one decode. A
// picture that cannot be read keeps the old thumbnail.
void LayerPanel::setBackgroundCell(scene::Ref* object) {
  auto* name = dynamic_cast<scene::String*>(object);
  if (!name || !m_backgroundCell) return;
  // The name "null" maps to a bundle picture instead of a file.
  const std::string image = name->value() == "null" ? "cipanel_content.png" : name->value();
  std::string path;
  // A name without '/' resolves through bundle resources; a path is used only if it is a regular
  // file, and otherwise path stays empty.
  if (image.find('/') == std::string::npos) {
    path = scene::Resources::fullPath(image);
  } else if (isRegularFile(image)) {
    path = image;
  }
  m_thumbnailName = image;
  if (path.empty()) {
    // Cancelling drops any earlier request, so an older picture cannot land after this one fails.
    m_thumbnailLoader->cancel();
    std::fprintf(stderr, "tamlivo: background thumbnail \"%s\" could not be read\n", image.c_str());
  } else {
    m_thumbnailLoader->request(path, kBackgroundPictureSide);
  }
  // One immediate poll takes a result that is already ready; otherwise awaitThumbnail runs every
  // frame until the loader stops pending.
  awaitThumbnail(0);
  if (m_thumbnailLoader->pending()) schedule(&LayerPanel::awaitThumbnail);
}

void LayerPanel::awaitThumbnail(float) {
  takeThumbnail();
  if (!m_thumbnailLoader->pending()) unschedule(&LayerPanel::awaitThumbnail);
}

void LayerPanel::takeThumbnail() {
  std::shared_ptr<const imageio::FittedPicture> picture;
  // take returns false while nothing is ready; a ready but null picture means the decode failed.
  if (!m_thumbnailLoader->take(picture)) return;
  if (!picture) {
    std::fprintf(stderr, "tamlivo: background thumbnail \"%s\" could not be read\n", m_thumbnailName.c_str());
    return;
  }
  int w = picture->width, h = picture->height;
  // The box keeps a 69:45 shape less a 2-point margin. With height 40, boxW is about 59.3 and boxH
  // is 38. A 2048 x 1024 picture becomes 59 x 29. A 1024 x 2048 picture first becomes 59 x 118,
  // then 19 x 38.
  const double boxW = 69.0 * m_thumbnailHeight / 45 - 2, boxH = m_thumbnailHeight - 2.0;
  const double r = double(w) / h;
  // Each side is fitted on its own, so a tall narrow picture fits the cell too.
  if (w > boxW) {
    w = static_cast<int>(boxW);
    h = static_cast<int>(w / r);
  }
  if (h > boxH) {
    h = static_cast<int>(boxH);
    w = static_cast<int>(r * h);
  }
  // Truncation can leave a side at 0, for a very wide or very tall picture, so each side is raised
  // to at least 1.
  w = std::max(w, 1), h = std::max(h, 1);
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
  try {
    // Bottom row first, as the document keeps pictures: the sprite is flipped.
    imageio::scalePixels(picture->rgba.data(), picture->width, picture->height, pixels.data(), w, h);
  } catch (const std::exception&) {
    std::fprintf(stderr, "tamlivo: background thumbnail \"%s\" could not be made\n", m_thumbnailName.c_str());
    return;
  }
  scene::Texture2D* texture = scene::Texture2D::createWithData(pixels, w, h);
  if (!texture) return;
  // The old thumbnail is replaced only once a new texture exists, so every earlier return keeps
  // it.
  if (m_thumbnail) m_thumbnail->removeFromParent(true);
  m_thumbnail = scene::Sprite::createWithTexture(texture);
  m_thumbnail->setFlipY(true);
  const scene::Size cell = m_backgroundCell->contentSize();
  // Centred where the frame sprite sits, 40 points left of the cell's middle.
  m_thumbnail->setPosition(scene::Point{cell.width / 2 - 40, cell.height / 2});
  m_backgroundCell->addChild(m_thumbnail, 1);
}

}  // namespace tools

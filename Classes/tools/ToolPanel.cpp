/*
 * Builds the tool panel's column on its first layout from a table indexed by the Button enum, and
 * relays every press to the scene bus. setContentSize creates each button from its table row,
 * wires its touch to onButton, and lays out the whole column on every call. onButton maps the
 * sender back to its index, and press does the work; the select operations reuse press. Before the
 * first layout there are no buttons, so a press or select posts nothing.
 */
#include "ToolPanel.h"

#include "InterfaceImages.h"
#include "NotificationCenter.h"
#include "ToolHost.h"

namespace tools {

namespace {

// A button's pictures, its tip and the names its press posts. Names left out of an initializer are
// null, and press skips them.
struct ButtonSpec {
  const char* image;
  const char* highlighted;  // null: no highlighted picture
  const char* tip;
  // Names posted in order; empty ones end the list.
  const char* names[3];
};

// Rows must stay in the order of the Button enum, because press and setContentSize read
// kButtons[i] for button i.
constexpr ButtonSpec kButtons[ToolPanel::kButtonCount] = {
    {"tool_selection.png", "tool_selection_selected.png", "Selection", {"notificationStateSelection"}},
    {"tool_move.png", "tool_move_selected.png", "Move layer",
     {"notificationBarLayerPosAppear", "notificationStateLayerPos"}},
    {"tool_transform.png", "tool_transform_selected.png", "Transform layer",
     {"notificationBarTransformAppear", "notificationStateTransformLayer"}},
    {"tool_brush.png", "tool_brush_selected.png", "Brush Painting",
     {"notificationBarBrushAppear", "notificationStateDraw"}},
    {"tool_eraser.png", "tool_eraser_selected.png", "Eraser",
     {"notificationBarEraserAppear", "notificationStateEraser"}},
    {"tool_pickcolor.png", "tool_pickcolor_selected.png", "Pick Color", {"notificationStatePickColor"}},
    {"tool_text.png", "tool_text_selected.png", "Text", {"notificationBarTextAppear", "notificationStateText"}},
    {"tool_image.png", "tool_image_selected.png", "Effect",
     {"notificationBarImageAppear", "notificationStateImage", "notificationBarImageAppear"}},
    {"tool_canvaszoom.png", "tool_canvaszoom_selected.png", "Zoom & Pan",
     {"notificationBarZoomAppear", "notificationStateCanvasZoom"}},
    {"tool_play.png", nullptr, "Playback", {"notificationPlay", "notificationBarPlayAppear"}},
};

// Passes the picture's full pixel rectangle as the nine-slice rectangle.
scene::Scale9Sprite* wholeImage(const char* name, scene::Size rect) {
  return interfaceScale9(name, scene::Rect(0, 0, rect.width, rect.height));
}

}  // namespace

ToolPanel::ToolPanel() { setName("ToolPanel"); }

ToolPanel::~ToolPanel() { removeAllChildren(true); }

ToolPanel* ToolPanel::create() {
  auto* panel = new ToolPanel;
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

void ToolPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  removeDoneButton();
  // Squares of side W - 10 leave 5 points on each side. The column holds ten buttons, two
  // separators 2 points tall and 13 equal gaps: 12 between and below the items, and one above the
  // top button, under the bar B. Example: W 50, H 700 and B 30 give a side of 40 and a gap of (700
  // - 4 - 30 - 400) / 13 ≈ 20.5.
  const double W = size.width, H = size.height, B = getBarHeight();
  const double side = W - 10;
  const double gap = (H - 4 - B - 10 * side) / 13;
  // side / 2 + 5 equals W / 2, so the column is centred.
  const float x = float(side / 2 + 5);
  for (int i = 0; i < kButtonCount; ++i) {
    // On later layouts the buttons already made stay; they are only resized and moved.
    if (m_buttons[std::size_t(i)]) continue;
    const ButtonSpec& spec = kButtons[i];
    scene::Texture2D* normal = interfaceTexture(spec.image);
    const scene::Size imageSize{float(normal->pixelsWide()), float(normal->pixelsHigh())};
    scene::ControlButton* b = scene::ControlButton::create(wholeImage(spec.image, imageSize));
    if (spec.highlighted)
      b->setBackgroundSpriteForState(wholeImage(spec.highlighted, imageSize), scene::Control::kStateHighlighted);
    addChild(b, 1);
    b->addTarget(this, &ToolPanel::onButton, scene::Control::kEventTouchUpInside);
    b->setTouchPriority(-10);
    m_buttons[std::size_t(i)] = b;
    setToolTip(b, spec.tip);
    // The column starts with brush highlighted.
    if (i == kBrushPainting) b->setHighlighted(true);
  }
  for (scene::Sprite** separator : {&m_lowerSeparator, &m_upperSeparator}) {
    if (*separator) continue;
    *separator = interfaceSprite("tool_separator.png");
    addChild(*separator, 1);
  }
  for (scene::ControlButton* b : m_buttons) b->setPreferredSize({float(side), float(side)});
  for (scene::Sprite* separator : {m_lowerSeparator, m_upperSeparator}) {
    const scene::Size s = separator->contentSize();
    // A separator picture of zero size is left unscaled, which avoids a division by zero.
    if (s.width > 0 && s.height > 0) {
      separator->setScaleX(float(side / s.width));
      separator->setScaleY(float(2 / s.height));
    }
  }
  // In increasing y: playback, the lower separator, zoom, effect, text, the upper separator, then
  // pick colour, eraser, brush, transform, move and selection. Each separator adds 2 to everything
  // above it, hence the +1 at its centre and the +2 and +4 after it.
  const double s = side, g = gap;
  const auto place = [x](scene::Node* node, double y) { node->setPosition(scene::Point{x, float(y)}); };
  place(m_buttons[kPlayback], 0.5 * s + g);
  place(m_lowerSeparator, s + 2 * g + 1);
  place(m_buttons[kZoomPan], 1.5 * s + 3 * g + 2);
  place(m_buttons[kEffect], 2.5 * s + 4 * g + 2);
  place(m_buttons[kText], 3.5 * s + 5 * g + 2);
  place(m_upperSeparator, 4 * s + 6 * g + 3);
  place(m_buttons[kPickColor], 4.5 * s + 7 * g + 4);
  place(m_buttons[kEraser], 5.5 * s + 8 * g + 4);
  place(m_buttons[kBrushPainting], 6.5 * s + 9 * g + 4);
  place(m_buttons[kTransformLayer], 7.5 * s + 10 * g + 4);
  place(m_buttons[kMoveLayer], 8.5 * s + 11 * g + 4);
  place(m_buttons[kSelection], 9.5 * s + 12 * g + 4);
}

void ToolPanel::onButton(scene::Ref* sender) {
  // Compares pointers, so only a sender that is one of this panel's buttons presses anything.
  for (int i = 0; i < kButtonCount; ++i)
    if (m_buttons[std::size_t(i)] == sender) press(Button(i));
}

void ToolPanel::press(Button which) {
  // Before the first layout the slot is null, so nothing is highlighted or posted.
  if (!m_buttons[std::size_t(which)]) return;
  const ButtonSpec& spec = kButtons[which];
  // Playback leaves the current tool's highlight as it is.
  if (which != kPlayback) {
    for (scene::ControlButton* b : m_buttons) b->setHighlighted(false);
    m_buttons[std::size_t(which)]->setHighlighted(true);
  }
  scene::NotificationCenter& bus = scene::NotificationCenter::shared();
  // Posted in table order; null entries are skipped.
  for (const char* name : spec.names)
    if (name) bus.post(name);
  // Sent only after playback's names have been posted.
  if (which == kPlayback) ToolHost::current().postSetSketoraState("kSketoraStatePlay");
}

void ToolPanel::selectSelectionTool() { press(kSelection); }
void ToolPanel::selectBrushTool() { press(kBrushPainting); }
void ToolPanel::selectEraserTool() { press(kEraser); }
void ToolPanel::selectTextTool() { press(kText); }
void ToolPanel::selectEffectTool() { press(kEffect); }
void ToolPanel::selectPickColorTool() { press(kPickColor); }
void ToolPanel::selectZoomTool() { press(kZoomPan); }
void ToolPanel::selectPlaybackTool() { press(kPlayback); }
void ToolPanel::selectLayerZoomTool() { scene::NotificationCenter::shared().post("notificationStateLayerZoom"); }

}  // namespace tools

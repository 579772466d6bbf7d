/*
 * Builds and lays out the colour panel and keeps its current colour in m_red, m_green and m_blue.
 * The picker reports changes through colorPickerValueChanged, which tints the swatch and posts a
 * notification. A touched custom swatch, announced through the notification centre, loads its
 * colour into the picker. The add button writes the current colour into the swatch at m_cursor,
 * which then advances and wraps. The panel observes from construction until destruction.
 */
#include "ColorPanel.h"

#include <algorithm>

#include "InterfaceImages.h"
#include "NotificationCenter.h"

namespace tools {

ColorPanel::ColorPanel() {
  setName("ColorPanel");
  scene::NotificationCenter::shared().addObserver(this, &ColorPanel::onColorItemActive, "notificationColorItemActive");
}

ColorPanel::~ColorPanel() {
  scene::NotificationCenter::shared().removeObserver(this, "notificationColorItemActive");
  removeAllChildren(true);
  if (m_picker) m_picker->release();
}

ColorPanel* ColorPanel::create() {
  auto* panel = new ColorPanel;
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

void ColorPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  removeDoneButton();
  const float W = size.width, H = size.height, B = getBarHeight();
  // Made once: a second layout places the same children.
  if (!m_content) {
    m_content = scene::Layer::create();
    addChild(m_content, 1);
    m_swatch = interfaceSprite("colorpanel_currentcolor.png");
    m_swatch->setColor({0, 0, 0});
    addChild(m_swatch, 1);
    m_swatchFrame = interfaceSprite("colorpanel_currentcolorbg.png");
    addChild(m_swatchFrame, 1);
    m_picker = CIColorPicker::create();
    m_picker->setDelegate(this);
    addChild(m_picker, 1);
    m_separator = interfaceSprite("colorpanel_separator.png");
    addChild(m_separator, 0);
    scene::Texture2D* add = interfaceTexture("colorpanel_addconfigcolor.png");
    const scene::Rect whole(0, 0, float(add->pixelsWide()), float(add->pixelsHigh()));
    m_addButton = scene::ControlButton::create(interfaceScale9("colorpanel_addconfigcolor.png", whole));
    m_content->addChild(m_addButton, 1);
    m_addButton->addTarget(this, &ColorPanel::onAddColor, scene::Control::kEventTouchUpInside);
    m_addButton->setTouchPriority(-10);
    setToolTip(m_addButton, "Add custom color");
    for (unsigned i = 0; i < kSwatches; ++i) {
      CIColorItem* item = CIColorItem::create();
      item->setTag(int(i));
      m_items.push_back(item);
      m_content->addChild(item, 1);
    }
    m_bottom = interfaceSprite("colorpanel_bottom.png");
    m_content->addChild(m_bottom, 0);
  }
  m_content->setPosition(scene::Point{0, 0});
  m_content->setContentSize({W, 60});
  m_swatch->setPosition(scene::Point{W / 2, H - B - 15});
  const scene::Size s = m_swatch->contentSize(), f = m_swatchFrame->contentSize();
  // The frame is scaled to one point larger than the swatch in each direction, and a zero-sized
  // frame image is skipped.
  if (f.width > 0 && f.height > 0) {
    m_swatchFrame->setScaleX((s.width + 1) / f.width);
    m_swatchFrame->setScaleY((s.height + 1) / f.height);
  }
  m_swatchFrame->setPosition(m_swatch->position());
  m_picker->setPosition(scene::Point{0, 60});
  // The picker fills the space between the 60-point custom-colour strip and the 30-point
  // current-colour band under the bar. With H 400 and B 40, it gets 270 points.
  m_picker->setContentSize({W, H - B - 60 - 30});
  const scene::Size sep = m_separator->contentSize();
  if (sep.width > 0) m_separator->setScaleX(W / sep.width);
  m_separator->setPosition(scene::Point{W / 2, 55});
  m_addButton->setPreferredSize({20, 20});
  m_addButton->setPosition(scene::Point{W - 20, 12});
  for (unsigned i = 0; i < kSwatches; ++i) {
    // Seven 20-point swatches are spaced with gaps of (W - 140) / 8. With W 300 the gap is 20, so
    // swatch i sits at x 20 + 40i, running from 20 to 260.
    m_items[i]->setPosition(scene::Point{float((i + 1) * ((W - 140) * 0.125) + 20 * i), 30});
    m_items[i]->setContentSize({20, 20});
  }
  const scene::Size bottom = m_bottom->contentSize();
  if (bottom.width > 0 && bottom.height > 0) {
    m_bottom->setScaleX(W / bottom.width);
    m_bottom->setScaleY(25 / bottom.height);
  }
  m_bottom->setPosition(scene::Point{W / 2, 12});
}

void ColorPanel::setColor(int red, int green, int blue) {
  m_red = red, m_green = green, m_blue = blue;
  if (m_picker) m_picker->setColorRGB(float(red), float(green), float(blue));
}

void ColorPanel::getColor(int* red, int* green, int* blue) const {
  if (red) *red = m_red;
  if (green) *green = m_green;
  if (blue) *blue = m_blue;
}

void ColorPanel::colorPickerValueChanged(int red, int green, int blue) {
  if (m_swatch)
    m_swatch->setColor({std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)});
  m_red = red, m_green = green, m_blue = blue;
  scene::NotificationCenter::shared().post("notificationColorPickerValueChanged");
}

// Every colour item posts the same name: only this panel's own swatches count.
void ColorPanel::onColorItemActive(scene::Ref* object) {
  auto* touched = dynamic_cast<CIColorItem*>(object);
  if (!touched || std::find(m_items.begin(), m_items.end(), touched) == m_items.end()) return;
  const int n = touched->tag();
  // A tag outside the swatch range is ignored, so m_cursor and m_active stay within bounds.
  if (n < 0 || unsigned(n) >= m_items.size()) return;
  // Touching a swatch also points the next add at that swatch.
  m_cursor = m_active = unsigned(n);
  for (CIColorItem* item : m_items) {
    if (item != touched) {
      item->setActive(false);
      continue;
    }
    item->setActive(true);
    // The touched swatch's colour becomes the panel's colour and is pushed to the picker.
    item->getItemColor(&m_red, &m_green, &m_blue);
    if (m_picker) m_picker->setColorRGB(float(m_red), float(m_green), float(m_blue));
  }
}

void ColorPanel::onAddColor(scene::Ref*) {
  const unsigned c = m_cursor;
  if (c >= m_items.size()) return;
  // The previously active swatch is switched off unless it is the one being written.
  if (c != m_active && m_active < m_items.size()) m_items[m_active]->setActive(false);
  m_items[c]->setActive(true);
  m_items[c]->setItemColor(m_red, m_green, m_blue);
  m_active = c;
  // The cursor wraps: after writing swatch 6, the next add goes to swatch 0.
  m_cursor = c + 1 == m_items.size() ? 0 : c + 1;
}

}  // namespace tools

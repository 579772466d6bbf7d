/*
 * Draws a colour swatch over a framing colour layer and stores the swatch's colour. The frame is
 * black when the item is active and grey when it is not. setContentSize makes both children on the
 * first sizing and refits them on each later one. setActive may come before that, so the frame
 * reads m_active when it is made. A touch only posts a notification, and colours arrive through
 * setItemColor.
 */
#include "CIColorItem.h"

#include "InterfaceImages.h"
#include "NotificationCenter.h"
#include "Touch.h"

namespace tools {

namespace {
constexpr scene::Color3B kInactiveFrame{192, 192, 192};
constexpr scene::Color3B kActiveFrame{0, 0, 0};
}  // namespace

CIColorItem::CIColorItem() {
  setTouchPriority(kTouchPriority);
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
}

CIColorItem* CIColorItem::create() {
  auto* item = new CIColorItem;
  item->init();
  return scene::autoreleased(item);
}

bool CIColorItem::init() { return true; }

CIColorItem::~CIColorItem() { removeAllChildren(); }

void CIColorItem::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  if (!m_frame) {
    // The frame is at z 0, below the swatch at z 1.
    m_frame = scene::LayerColor::create({192, 192, 192, 255}, size);
    m_frame->setColor(m_active ? kActiveFrame : kInactiveFrame);
    addChild(m_frame, 0);
    m_swatch = interfaceSprite("coloritem.png");
    addChild(m_swatch, 1);
  }
  m_frame->setPosition(scene::Point{0, 0});
  m_frame->setContentSize(size);
  m_swatch->setPosition(scene::Point{size.width / 2, size.height / 2});
  const float swatchWidth = m_swatch->contentSize().width;
  // The swatch spans the width less 2. For example, width 40 over a 38-wide texture gives scale 1.
  m_swatch->setScale(swatchWidth > 0 ? (size.width - 2) / swatchWidth : 1);
}

void CIColorItem::setActive(bool active) {
  m_active = active;
  if (m_frame) m_frame->setColor(active ? kActiveFrame : kInactiveFrame);
}

void CIColorItem::setItemColor(int red, int green, int blue) {
  // An inactive item keeps both its shown and its stored colour.
  if (!m_active) return;
  if (m_swatch) m_swatch->setColor({std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)});
  m_red = red;
  m_green = green;
  m_blue = blue;
}

void CIColorItem::getItemColor(int* red, int* green, int* blue) const {
  // Null outputs are skipped; before any accepted colour the item reports white, 255 each.
  if (red) *red = m_red;
  if (green) *green = m_green;
  if (blue) *blue = m_blue;
}

bool CIColorItem::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  if (!scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p)) return false;
  // Returning true claims the touch for this item.
  scene::NotificationCenter::shared().post("notificationColorItemActive", this);
  return true;
}

}  // namespace tools

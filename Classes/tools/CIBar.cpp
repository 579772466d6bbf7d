/*
 * Builds the bar's background and separator on the first sizing and rescales them on each later
 * one. A touch is claimed only when it begins inside the bar's bounds.
 */
#include "CIBar.h"

#include "Director.h"
#include "InterfaceImages.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace tools {

CIBar::CIBar() {
  setTouchPriority(kTouchPriority);
  // One-by-one mode lets touchBegan's answer decide whether the bar keeps each touch.
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
}

CIBar* CIBar::create() {
  auto* bar = new CIBar;
  bar->init();
  return scene::autoreleased(bar);
}

bool CIBar::init() { return true; }

CIBar::~CIBar() { removeAllChildren(); }

void CIBar::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  const float w = size.width, h = size.height;
  if (!m_background) {
    m_background = interfaceSprite("property_bg.png");
    addChild(m_background);
    m_separator = interfaceSprite("property_separator.png");
    addChild(m_separator);
  }
  const scene::Size back = m_background->contentSize();
  m_background->setScaleX(back.width > 0 ? w / back.width : 1);
  // The background stands 3 taller than the bar. For example, h 60 over a 30-high texture gives a
  // scale of 2.1. A zero-sized texture keeps scale 1.
  m_background->setScaleY(back.height > 0 ? (h + 3) / back.height : 1);
  m_background->setPosition(scene::Point{w / 2, h / 2});
  const scene::Size line = m_separator->contentSize();
  m_separator->setScaleY(line.height > 0 ? (h - 10) / line.height : 1);
  // The separator is 10 shorter than the bar and sits at the x that getSeparatorX reports.
  m_separator->setPosition(scene::Point{60, h / 2 + 3});
}

bool CIBar::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  // The bounds start at the node's origin, so anchor and position do not matter here.
  return scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

}  // namespace tools

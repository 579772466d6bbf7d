/*
 * Implements the title bar. setContentSize creates the background and buttons on the first layout
 * and places them on every call; setTitle creates the label on first use. The touch handlers drag
 * the owner panel through its setPosition, which also moves the tracking area and tool tips. Close
 * goes through CIPanel::close so the tool tips are hidden first; done and the actions call the
 * panel's delegate directly.
 */
#include "CIPanelBar.h"

#include "CIPanel.h"
#include "Director.h"
#include "InterfaceImages.h"
#include "Touch.h"

namespace tools {

namespace {
constexpr scene::Color3B kHighlighted{192, 192, 192};
constexpr scene::Color3B kPlain{211, 211, 211};

scene::ControlButton* makeButton(const char* image) {
  return scene::ControlButton::create(interfaceScale9(image));
}
}  // namespace

CIPanelBar* CIPanelBar::create() {
  auto* bar = new CIPanelBar;
  bar->init();
  return scene::autoreleased(bar);
}

bool CIPanelBar::init() {
  setTouchPriority(kTouchPriority);
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
  return true;
}

CIPanelBar::~CIPanelBar() { removeAllChildren(); }

void CIPanelBar::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  const float w = size.width, h = size.height;
  const char* image = m_barType == 0 ? "cipanel_bar.png" : m_barType == 1 ? "cipanel_bar2.png" : nullptr;
  // Built once; a later change of bar type keeps the first picture.
  if (image && !m_background) {
    scene::Texture2D* texture = interfaceTexture(image);
    const float iw = float(texture->pixelsWide()), ih = float(texture->pixelsHigh());
    // 5-pixel caps at the sides and bottom and none at the top.
    m_background = scene::Scale9Sprite::createWithTexture(texture, scene::Rect(5, 0, iw - 10, ih - 5));
    m_background->setColor(kPlain);
    addChild(m_background, -2);
  }
  if (m_background) {
    m_background->setAnchorPoint({0.5f, 0.5f});
    m_background->setPosition(scene::Point{w / 2, h / 2});
    m_background->setPreferredSize(size);
  }
  if (!m_closeButton) {
    m_closeButton = makeButton("cipanel_close.png");
    m_closeButton->setTouchPriority(kButtonTouchPriority);
    m_closeButton->addTarget(this, &CIPanelBar::closeClicked, scene::Control::kEventTouchUpInside);
    addChild(m_closeButton, 0);
    // The done button is only ever made here, on the first layout, and only if removeDoneButton
    // has not already run.
    if (!m_doneRemoved) {
      m_doneButton = makeButton("Icon.png");
      m_doneButton->setTouchPriority(kButtonTouchPriority);
      m_doneButton->addTarget(this, &CIPanelBar::doneClicked, scene::Control::kEventTouchUpInside);
      addChild(m_doneButton, 0);
    }
  }
  m_closeButton->setPreferredSize({h / 2, h / 2});
  // Half the bar height square, centred a quarter height plus 5 from the left, e.g. a 23-high bar
  // gives an 11.5 button centred at x 10.75, y 11.5.
  m_closeButton->setPosition(scene::Point{h / 4 + 5, h / 2});
  if (m_doneButton) {
    m_doneButton->setPreferredSize({h / 2, h / 2});
    // Sits at the right end, centred in the lower half of the bar.
    m_doneButton->setPosition(scene::Point{w - h / 4, h / 4});
  }
}

void CIPanelBar::setTitle(const char* text) {
  if (m_barType != 0 && m_barType != 1) return;
  if (!m_title) {
    m_title = scene::Label::create("", "Arial", m_barType == 0 ? 13.0f : 12.0f);
    if (!m_title) return;
    // Centred on the size at creation and never moved again, so a title set before the bar is
    // sized sits at the origin.
    m_title->setPosition(scene::Point{m_contentSize.width / 2, m_contentSize.height / 2});
    m_title->setColor({0, 0, 0});
    addChild(m_title, 1);
  }
  m_title->setString(text ? text : "");
}

void CIPanelBar::setHighlighted(bool highlighted) {
  if (m_background) m_background->setColor(highlighted ? kHighlighted : kPlain);
}

void CIPanelBar::removeDoneButton() {
  m_doneRemoved = true;
  if (m_doneButton) {
    m_doneButton->removeFromParent(true);
    m_doneButton = nullptr;
  }
}

void CIPanelBar::closeClicked(scene::Ref*) {
  if (m_panel) m_panel->close();
}

void CIPanelBar::doneClicked(scene::Ref*) {
  if (m_panel && m_panel->getDelegate()) m_panel->getDelegate()->panelDone(m_panel);
}

void CIPanelBar::action1Clicked(scene::Ref*) {
  if (m_panel && m_panel->getDelegate()) m_panel->getDelegate()->panelAction1(m_panel);
}

void CIPanelBar::action2Clicked(scene::Ref*) {
  if (m_panel && m_panel->getDelegate()) m_panel->getDelegate()->panelAction2(m_panel);
}

bool CIPanelBar::touchBegan(scene::Touch* touch) {
  // While one touch drags, any other touch is refused.
  if (!m_idle) return false;
  const scene::Point p = convertToNodeSpace(touch->location());
  if (!scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p)) return false;
  m_idle = false;
  // Both points start at the touch so the first move's delta runs from there.
  m_lastTouch = m_previousTouch = touch->location();
  return true;
}

void CIPanelBar::touchMoved(scene::Touch* touch) {
  m_previousTouch = m_lastTouch;
  m_lastTouch = touch->location();
  if (!m_panel) return;
  const scene::Point at = m_panel->position();
  const scene::Point to{at.x + m_lastTouch.x - m_previousTouch.x, at.y + m_lastTouch.y - m_previousTouch.y};
  const scene::Size window = scene::Director::shared().winSize();
  const scene::Size panel = m_panel->contentSize();
  // Allowed panel origins: a 1024 by 768 window and a 300 by 200 panel give x 0 to 724 and y 0 to
  // 518.
  const scene::Rect allowed(0, 0, window.width - panel.width, window.height - panel.height - 50);
  // A move outside the range is dropped whole rather than clamped, yet the stored touch still
  // advances, so the panel then trails the finger.
  if (allowed.contains(to)) m_panel->setPosition(to);
}

// Only an end or cancel frees the bar for the next drag.
void CIPanelBar::touchEnded(scene::Touch*) { m_idle = true; }

void CIPanelBar::touchCancelled(scene::Touch*) { m_idle = true; }

}  // namespace tools

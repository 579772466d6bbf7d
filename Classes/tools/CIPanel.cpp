/*
 * Builds the floating panel and keeps its pieces in step. The constructor creates the bar, links
 * it back to the panel and turns on one-by-one touch handling. setContentSize lays out the bar,
 * the shadow background and the content picture. show and setParentNode add the panel to its
 * parent node, or remove it, by tag, and turn the tool tips and the host's mouse tracking area on
 * or off with it. Bar buttons call into the panel, which passes each event to the delegate when
 * one is set.
 */
#include "CIPanel.h"

#include "Director.h"
#include "InterfaceImages.h"
#include "Log.h"
#include "ToolHost.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace tools {

namespace {
constexpr scene::Color3B kContentColour{199, 199, 199};
}

CIPanel::CIPanel() : m_bar(CIPanelBar::create()), m_toolTips(std::make_unique<CIToolTip>(this)) {
  m_bar->setPanel(this);
  // Added through Node directly at z 1, above the background at -10 and the content at -1, so the
  // bar draws on top.
  scene::Node::addChild(m_bar.get(), 1);
  setTouchPriority(kTouchPriority);
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
}

CIPanel* CIPanel::create() {
  auto* panel = new CIPanel;
  panel->init();
  return scene::autoreleased(panel);
}

bool CIPanel::init() { return true; }

CIPanel::~CIPanel() {
  m_toolTips.reset();
  removeAllChildren();
  // The bar lives in a RefPtr, so it can outlive the panel; clearing its back pointer stops it
  // from calling into a destroyed panel.
  m_bar->setPanel(nullptr);
}

void CIPanel::registerWithTouchDispatcher() {
  // Swallowing is on, so a touch the panel claims in touchBegan reaches no lower-priority handler.
  scene::Director::shared().touchDispatcher().addTargetedDelegate(this, touchPriority(), true);
}

void CIPanel::setTitle(const char* text) { m_bar->setTitle(text); }

void CIPanel::setBarType(int type) {
  m_barType = type;
  m_bar->setBarType(type);
}

float CIPanel::getBarHeight() const { return m_barType == 0 ? 23.0f : m_barType == 1 ? 20.0f : 0.0f; }

void CIPanel::setBarHighlighted(bool highlighted) { m_bar->setHighlighted(highlighted); }

void CIPanel::setContentColor(int red, int green, int blue) {
  // Each component is truncated to 8 bits, so 256 becomes 0.
  if (m_contentSprite) m_contentSprite->setColor({std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)});
}

void CIPanel::removeDoneButton() { m_bar->removeDoneButton(); }

void CIPanel::close() {
  m_toolTips->refresh(false);
  if (m_delegate) m_delegate->panelClosed(this);
}

void CIPanel::done() {
  if (m_delegate) m_delegate->panelDone(this);
}

void CIPanel::action1() {
  if (m_delegate) m_delegate->panelAction1(this);
}

void CIPanel::action2() {
  if (m_delegate) m_delegate->panelAction2(this);
}

void CIPanel::addMouseTrackingArea() {
  // A panel with no name announces no tracking area.
  if (m_name.empty()) return;
  // Sends the current position and size, so a call after each move or resize replaces the area.
  ToolHost::current().postAddMouseTrackingArea(m_name, m_position.x, m_position.y, m_contentSize.width,
                                               m_contentSize.height);
}

void CIPanel::removeMouseTrackingArea() {
  if (m_name.empty()) return;
  ToolHost::current().postRemoveMouseTrackingArea(m_name);
}

bool CIPanel::isInParent() const { return m_parentNode && m_parentNode->childByTag(tag()) == this; }

void CIPanel::setParentNode(scene::Node* node) {
  if (!node) {
    scene::log("panel %d: no parent node to show in", tag());
    return;
  }
  // The old parent is left only if it still holds a child with this tag; cleanup false keeps the
  // panel's actions and schedules.
  if (node != m_parentNode && m_parentNode && m_parentNode->childByTag(tag())) {
    m_parentNode->removeChild(this, false);
  }
  m_parentNode = node;
  // A new parent always shows the panel, even if it was hidden.
  show(true);
}

void CIPanel::show(bool visible) {
  if (!m_parentNode) {
    scene::log("panel %d: shown or hidden before it has a parent node", tag());
    return;
  }
  if (visible) {
    // The tag check keeps the panel from being added twice, which relies on the tag being unique
    // among the parent's children.
    if (!m_parentNode->childByTag(tag())) m_parentNode->addChild(this, 1);
    m_toolTips->refresh(true);
    addMouseTrackingArea();
    return;
  }
  m_toolTips->refresh(false);
  removeMouseTrackingArea();
  if (m_parentNode->childByTag(tag())) m_parentNode->removeChild(this, false);
}

void CIPanel::setToolTip(scene::Node* target, const std::string& text) {
  m_toolTips->addToolTip(target, text);
  m_toolTips->refresh(true);
}

void CIPanel::setPosition(scene::Point position) {
  scene::Layer::setPosition(position);
  addMouseTrackingArea();
  if (m_toolTips) m_toolTips->refresh(true);
}

void CIPanel::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  // Any bar type other than 0 or 1 lays out nothing beyond the base size.
  if (m_barType != 0 && m_barType != 1) return;
  const float w = size.width, h = size.height;
  const float barHeight = getBarHeight();
  // The bar sits along the top edge, e.g. height 300 with type 0 puts it at y 277.
  m_bar->setPosition(scene::Point{0, h - barHeight});
  m_bar->setContentSize({w, barHeight});
  // The pictures are made once per bar type and placed on every layout.
  if (m_builtType != m_barType) {
    if (m_backgroundSprite) m_backgroundSprite->removeFromParent(true);
    if (m_contentSprite) m_contentSprite->removeFromParent(true);
    const bool standard = m_barType == 0;
    scene::Texture2D* back = interfaceTexture(standard ? "cipanel_background.png" : "cipanel_background2.png");
    m_backgroundSprite = scene::Scale9Sprite::createWithTexture(
        back, scene::Rect(77, 77, float(back->pixelsWide()) - 154, float(back->pixelsHigh()) - 154));
    addChild(m_backgroundSprite, -10);
    scene::Texture2D* content = interfaceTexture(standard ? "cipanel_content.png" : "cipanel_content2.png");
    m_contentSprite = scene::Scale9Sprite::createWithTexture(
        content, scene::Rect(5, 5, float(content->pixelsWide()) - 10, float(content->pixelsHigh()) - 10));
    if (standard) m_contentSprite->setColor(kContentColour);
    addChild(m_contentSprite, -1);
    m_builtType = m_barType;
  }
  m_backgroundSprite->setAnchorPoint({0.5f, 0.5f});
  m_backgroundSprite->setPosition(scene::Point{w / 2, h / 2});
  m_backgroundSprite->setPreferredSize({w + 154, h + 154});
  m_contentSprite->setAnchorPoint({0.5f, 0.5f});
  m_contentSprite->setPosition(scene::Point{w / 2, h / 2});
  m_contentSprite->setPreferredSize(size);
}

bool CIPanel::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  // Claims only touches inside its own rectangle; the bar and its buttons sit at lower priority
  // numbers and see touches first.
  return scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

}  // namespace tools

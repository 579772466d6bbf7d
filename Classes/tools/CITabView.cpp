/*
 * Lays out a strip of tab buttons over a set of pages, and swaps the shown page when a tab is
 * released. setContentSize builds the background, the index-tagged buttons and the pages on its
 * first call with a positive count; later calls only resize and place them. tabPressed reads the
 * button's tag to pick a page, detaches any attached page, tints the buttons, and calls
 * onTabChanged before it updates m_current.
 */
#include "CITabView.h"

#include "InterfaceImages.h"

namespace tools {

namespace {
// This is the tint of the chosen tab's background; every other tab goes back to kWhite.
constexpr scene::Color3B kChosen{166, 166, 166};
constexpr scene::Color3B kWhite{255, 255, 255};

void tintBackground(scene::ControlButton* button, scene::Color3B colour) {
  if (scene::Scale9Sprite* background = button->backgroundSprite()) background->setColor(colour);
}
}  // namespace

CITabView::CITabView(int count) : m_count(count) {}

CITabView::~CITabView() { removeAllChildren(); }

void CITabView::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  const float w = size.width, h = size.height;
  // Made once, placed on every layout: a background per layout would pile up.
  if (!m_background) {
    m_background = interfaceSprite("citabview_bg.png");
    addChild(m_background);
  }
  scaleToSize(m_background, size);
  m_background->setPosition(scene::Point{w / 2, h / 2});
  // With no tabs, only the background is laid out, and no buttons or pages are ever made.
  if (m_count <= 0) return;

  if (m_buttons.empty()) {
    for (int i = 0; i < m_count; ++i) {
      scene::ControlButton* button = scene::ControlButton::create(interfaceScale9("Icon.png"));
      button->setTag(i);
      button->setSelected(true);
      addChild(button, 0);
      button->addTarget(this, &CITabView::tabPressed, scene::Control::kEventTouchUpInside);
      button->setTouchPriority(kButtonTouchPriority);
      m_buttons.push_back(button);
    }
  }
  // Each tab gets an equal share of the width and is centred in its slot. With w 300 and 3 tabs,
  // width is 100 and the centres are 50, 150 and 250. Centring at h - 15 puts the 30-point buttons
  // flush with the top.
  const float width = w / float(m_count);
  for (int i = 0; i < m_count; ++i) {
    m_buttons[std::size_t(i)]->setPreferredSize({width, 30});
    m_buttons[std::size_t(i)]->setPosition(scene::Point{(float(i) + 0.5f) * width, h - 15});
  }
  if (m_pages.empty()) {
    for (int i = 0; i < m_count; ++i) m_pages.emplace_back(CITabLayer::create());
    // Only the first page enters the scene; m_pages holds the rest until tabPressed attaches one.
    addChild(m_pages.front().get(), 1);
  }
  for (auto& page : m_pages) {
    page->setContentSize({w, h - 30});
    page->setPosition(scene::Point{0, 0});
  }
}

CITabLayer* CITabView::getTabLayer(int index) const {
  if (index < 0 || index >= int(m_pages.size())) return nullptr;
  return m_pages[std::size_t(index)].get();
}

void CITabView::setTabButtonImage(int index, const char* file) {
  if (index < 0 || index >= int(m_buttons.size())) return;
  scene::ControlButton* button = m_buttons[std::size_t(index)];
  button->setBackgroundSpriteForState(interfaceScale9(file), scene::Control::kStateNormal);
  // Setting the first tab's image also marks it chosen, so m_current is 0 before any press.
  if (index == 0) {
    tintBackground(button, kChosen);
    m_current = 0;
  }
}

void CITabView::tabPressed(scene::Ref* sender) {
  auto* pressed = dynamic_cast<scene::ControlButton*>(sender);
  if (!pressed) return;
  const int index = pressed->tag();
  for (auto& page : m_pages) {
    if (page->parent() == this) removeChild(page.get(), false);
  }
  for (scene::ControlButton* button : m_buttons) tintBackground(button, kWhite);
  // An out-of-range tag leaves every page detached and every tab white.
  if (index < 0 || index >= int(m_pages.size())) return;
  addChild(m_pages[std::size_t(index)].get(), 1);
  tintBackground(m_buttons[std::size_t(index)], kChosen);
  const int previous = m_current;
  onTabChanged(this, previous, index);
  m_current = index;
}

void CITabView::onTabChanged(CITabView*, int, int) {}

}  // namespace tools

/*
 * Keeps one panel's tool-tip entries and pushes their window rectangles to the tool host. Each
 * entry takes an id from a counter shared by every instance. refresh converts each entry's area to
 * window space and hands it to ToolHost::current() along with the enable flag.
 */
#include "CIToolTip.h"

#include <algorithm>
#include <cmath>

#include "ToolHost.h"

namespace tools {

namespace {
int g_counter = 0;

scene::Rect windowRect(const scene::Node* node, scene::Rect rect) {
  const scene::Point a = node->convertToWorldSpace(rect.origin);
  const scene::Point b = node->convertToWorldSpace({rect.maxX(), rect.maxY()});
  // Both corners are converted and then reordered, so a flipped transform still gives a positive
  // width and height.
  return scene::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}
}  // namespace

void CIToolTip::resetCounter(int value) { g_counter = value; }

int CIToolTip::nextId() {
  // The reset happens only once the counter passes kCounterLimit, so ids 0 through 2^24 inclusive
  // are all handed out before wrapping.
  if (g_counter > kCounterLimit) g_counter = 0;
  return g_counter++;
}

int CIToolTip::addToolTip(scene::Node* target, const std::string& text) {
  m_items.push_back({nextId(), target, scene::Rect(), text});
  return 0;
}

int CIToolTip::addToolTip(scene::Rect rect, const std::string& text) {
  m_items.push_back({nextId(), nullptr, rect, text});
  return 0;
}

int CIToolTip::getToolTip(int index, TOOL_TIP_ITEM& out) const {
  if (index < 0 || index >= getCount()) return -1;
  out = m_items[std::size_t(index)];
  return 0;
}

int CIToolTip::findByTarget(const scene::Node* target) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].target == target) return int(i);
  }
  return -1;
}

int CIToolTip::findByText(const std::string& text, int n) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    // n counts down only on matching texts, so with n 1 the second match is returned.
    if (m_items[i].text == text && n-- == 0) return int(i);
  }
  return -1;
}

int CIToolTip::removeToolTip(int index) {
  if (index < 0 || index >= getCount()) return -1;
  m_items.erase(m_items.begin() + index);
  return 0;
}

void CIToolTip::refresh(bool enable) {
  if (!m_owner || !m_owner->parent() || m_items.empty()) return;
  // The loop runs over a copy, so a change to m_items during the host calls cannot disturb it.
  const std::vector<TOOL_TIP_ITEM> items = m_items;
  for (const TOOL_TIP_ITEM& item : items) {
    const scene::Rect r =
        item.target ? windowRect(item.target, scene::Rect(0, 0, item.target->contentSize().width,
                                                          item.target->contentSize().height))
                    : windowRect(m_owner, item.rect);
    ToolHost::current().refreshToolTipArea(item.id, enable, r.minX(), r.minY(), r.size.width, r.size.height,
                                           item.text);
  }
}

}  // namespace tools

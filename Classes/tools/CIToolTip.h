#pragma once
// The tool tips of one panel: entries of a text with a target node (its on-screen bounds) or a
// fixed rectangle in the owner's space, pushed to the painting view's tool-tip map as window
// rectangles keyed by process-wide ids. Targets and the owner are not retained. Main thread only.

#include <string>
#include <vector>

#include "Geometry.h"
#include "Node.h"

namespace tools {

struct TOOL_TIP_ITEM {
  int id = 0;
  scene::Node* target = nullptr;
  scene::Rect rect;
  std::string text;
};

class CIToolTip {
 public:
  // Ids run from the counter; once it has passed 2^24 the next id is 0 again.
  static constexpr int kCounterLimit = 16777216;

  explicit CIToolTip(scene::Node* owner) : m_owner(owner) {}

  int addToolTip(scene::Node* target, const std::string& text);
  int addToolTip(scene::Rect rect, const std::string& text);
  int getCount() const { return int(m_items.size()); }
  // 0, or -1 for an index out of range.
  int getToolTip(int index, TOOL_TIP_ITEM& out) const;
  int findByTarget(const scene::Node* target) const;
  // The n-th entry (from 0) with the text, or -1.
  int findByText(const std::string& text, int n) const;
  int removeToolTip(int index);
  // Pushes every entry with the flag; nothing while the owner has no parent.
  void refresh(bool enable);

  // Tests start the process-wide counter where they need it.
  static void resetCounter(int value = 0);

 private:
  static int nextId();

  std::vector<TOOL_TIP_ITEM> m_items;
  scene::Node* m_owner;
};

}  // namespace tools

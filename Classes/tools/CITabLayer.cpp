/*
 * Claims a touch only when it starts inside the page's own bounds, measured in page space.
 */
#include "CITabLayer.h"

#include "Touch.h"

namespace tools {

CITabLayer::~CITabLayer() { removeAllChildren(); }

bool CITabLayer::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  return scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

}  // namespace tools

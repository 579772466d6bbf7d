/*
 * Adds a vertical scroll bar to the scene scroll view. setScrollBarEnabled builds the track and
 * thumb and fixes the thumb length. updateScrollBar maps the content offset to the thumb's
 * position, and dragScrollBar does the reverse. The touch handlers send each touch either to the
 * base scrolling or to the bar, depending on where it began. After a content drag a scheduled
 * update keeps the thumb following the deceleration.
 */
#include "CIScrollView.h"

#include <algorithm>

#include "InterfaceImages.h"
#include "MoveTo.h"
#include "Touch.h"

namespace tools {

CIScrollView* CIScrollView::create() {
  auto* view = new CIScrollView;
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return scene::autoreleased(view);
}

CIScrollView* CIScrollView::create(scene::Size viewSize, scene::Node* container) {
  auto* view = new CIScrollView;
  if (!view->initWithViewSize(viewSize, container)) {
    view->release();
    return nullptr;
  }
  return scene::autoreleased(view);
}

void CIScrollView::addChild(scene::Node* child, int zOrder, int tag) {
  // The track and thumb go into the view itself, not the scrolling container, so they stay put;
  // this works because the members are assigned before addChild is called.
  if (child && (child == m_thumb || child == m_track)) {
    addChildToView(child, zOrder, tag);
    return;
  }
  scene::ScrollView::addChild(child, zOrder, tag);
}

void CIScrollView::setScrollBarEnabled(bool enabled) {
  // Disabling does nothing: a bar already built stays.
  if (!enabled) return;
  const float vw = m_viewSize.width, vh = m_viewSize.height, ch = contentSize().height;
  if (ch <= vh || direction() == Direction::Horizontal) return;
  if (!m_track) {
    scene::Texture2D* texture = interfaceTexture("bar2bg.png");
    const float iw = float(texture->pixelsWide()), ih = float(texture->pixelsHigh());
    m_track = scene::Scale9Sprite::createWithTexture(texture, scene::Rect(0, 5, iw, ih - 10));
    addChild(m_track, 2, kTrackTag);
  }
  m_track->setAnchorPoint({0.5f, 0.5f});
  m_track->setPosition(scene::Point{vw - 8, vh / 2});
  m_track->setPreferredSize({m_track->originalSize().width, vh + 10});
  if (!m_thumb) {
    scene::Texture2D* texture = interfaceTexture("bar2.png");
    const float iw = float(texture->pixelsWide()), ih = float(texture->pixelsHigh());
    m_thumb = scene::Scale9Sprite::createWithTexture(texture, scene::Rect(0, 4, iw, ih - 8));
    addChild(m_thumb, 2, kThumbTag);
  }
  // View height squared over content height, e.g. a 200-high view over 800 of content gives a
  // 50-long thumb.
  m_thumbLength = vh / ch * vh;
  m_thumb->setAnchorPoint({0.5f, 0.5f});
  m_thumb->setPosition(scene::Point{vw - 8, vh - m_thumbLength / 2});
  m_thumb->setPreferredSize({m_thumb->originalSize().width, m_thumbLength});
}

void CIScrollView::updateScrollBar(bool animated) {
  if (!m_thumb) return;
  const float vh = m_viewSize.height, t = m_thumbLength;
  const scene::Point lo = minContainerOffset(), hi = maxContainerOffset();
  // Content no taller than the view: nothing to scroll, the thumb rests at the top.
  float centre = vh - t / 2;
  if (hi.y > lo.y) {
    const float y = std::clamp(contentOffset().y, lo.y, hi.y);
    // With a 200 view, a 50 thumb and offsets -600 to 0, offset -600 (top of content shown) puts
    // the centre at 175 and offset 0 at 25.
    centre = (vh - t) * (hi.y - y) / (hi.y - lo.y) + t / 2;
  }
  const scene::Point to{m_thumb->position().x, centre};
  if (animated) {
    m_thumb->stopAllActions();
    m_thumb->runAction(scene::MoveTo::create(0.1f, to));
  } else {
    m_thumb->setPosition(to);
  }
}

void CIScrollView::dragScrollBar(scene::Point location) {
  if (!m_thumb) return;
  const float vh = m_viewSize.height, t = m_thumbLength;
  // A thumb as long as the track leaves nothing to drag, and the division below would be by zero.
  if (vh - t <= 0) return;
  const scene::Point lo = minContainerOffset(), hi = maxContainerOffset();
  const float y = std::clamp(location.y, t / 2, vh - t / 2);
  // Inverse of updateScrollBar: y 175 gives the minimum offset and y 25 the maximum in the example
  // there.
  const float offset = lo.y + (hi.y - lo.y) * (vh - t / 2 - y) / (vh - t);
  setContentOffset({contentOffset().x, offset}, false);
  updateScrollBar(false);
}

void CIScrollView::followContent(float) { updateScrollBar(false); }

bool CIScrollView::touchBegan(scene::Touch* touch) {
  m_contentTouch = m_barTouch = false;
  const scene::Point p = convertToNodeSpace(touch->location());
  const float vw = m_viewSize.width, vh = m_viewSize.height;
  // The content area excludes the bar strip, so a touch on the bar never starts a content scroll.
  if (scene::Rect(0, 0, vw - kBarWidth, vh).contains(p)) {
    m_contentTouch = true;
    return scene::ScrollView::touchBegan(touch);
  }
  if (scene::Rect(vw - kBarWidth, 0, kBarWidth, vh).contains(p)) {
    m_barTouch = true;
    dragScrollBar(p);
    return true;
  }
  return false;
}

void CIScrollView::touchMoved(scene::Touch* touch) {
  if (m_contentTouch) {
    scene::ScrollView::touchMoved(touch);
    updateScrollBar(false);
  } else if (m_barTouch) {
    dragScrollBar(convertToNodeSpace(touch->location()));
  }
}

void CIScrollView::touchEnded(scene::Touch* touch) {
  if (m_contentTouch) {
    scene::ScrollView::touchEnded(touch);
    // Runs followContent at 1/60 s intervals with a repeat count of 180, so the thumb follows the
    // content while it decelerates.
    schedule(&CIScrollView::followContent, 1.0f / 60, 180, 0);
  } else if (m_barTouch) {
    // The final drag point sets where the content comes to rest.
    dragScrollBar(convertToNodeSpace(touch->location()));
  }
}

void CIScrollView::touchCancelled(scene::Touch* touch) {
  // A bar touch needs nothing here; the content stays where the last drag put it.
  if (m_contentTouch) scene::ScrollView::touchCancelled(touch);
}

}  // namespace tools

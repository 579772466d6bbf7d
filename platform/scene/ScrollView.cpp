/*
 * A layer that shows part of a container node and scrolls it by moving the container's position. A
 * touch is claimed only inside the view's window rectangle; moves past a threshold shift the
 * container. On release, a drag starts a scheduled deceleration that repeats the last move with
 * decay, while a tap snaps the container back within bounds. Offsets run from minContainerOffset
 * up to 0, 0, and setContentOffset clamps to them unless bouncing. visit draws through a scissor
 * box over the view, intersected with any enclosing box.
 */
#include "ScrollView.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "Director.h"
#include "RenderContext.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace scene {

namespace {
// A touch must travel this far (points) before it scrolls, so a tap with a tremble stays a tap.
constexpr float kMoveThreshold = 7;
// Each deceleration step keeps 95% of the last move: a 20-point move falls to 1 point or less
// after 59 steps.
constexpr float kDecelerationRate = 0.95f;
// Deceleration stops once both parts of the step are at most this many points.
constexpr float kStopDistance = 1;

// The node's content box in world space; min and abs keep the size positive under flips or
// negative scale.
Rect windowBox(const Node* node) {
  const Point a = node->convertToWorldSpace({0, 0});
  const Size s = node->contentSize();
  const Point b = node->convertToWorldSpace({s.width, s.height});
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Rectangles whose edges only touch count as meeting.
bool meets(const Rect& a, const Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}
}  // namespace

ScrollView* ScrollView::create(Size viewSize, Node* container) {
  auto* view = new ScrollView;
  if (!view->initWithViewSize(viewSize, container)) {
    // Drops the reference from new, since a refused view is not autoreleased.
    view->release();
    return nullptr;
  }
  return autoreleased(view);
}

ScrollView* ScrollView::create() {
  auto* view = new ScrollView;
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return autoreleased(view);
}

bool ScrollView::init() { return initWithViewSize({200, 200}, nullptr); }

bool ScrollView::initWithViewSize(Size viewSize, Node* container) {
  // Makes a plain Layer the container when none is given.
  setContainer(container ? container : Layer::create());
  // The scrollable size starts at zero whatever the container's own size; callers set it through
  // setContentSize.
  m_container->setContentSize({});
  setViewSize(viewSize);
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
  return true;
}

void ScrollView::setContainer(Node* container) {
  if (!container) return;
  if (m_container) Node::removeChild(m_container.get(), true);
  m_container = RefPtr<Node>(container);
  container->setAnchorPoint({0, 0});
  container->setPosition(Point{0, 0});
  // Calls Node::addChild directly to skip the redirect to the container in ScrollView::addChild.
  Node::addChild(container);
}

void ScrollView::setViewSize(Size size) {
  m_viewSize = size;
  // The layer's own content size is the view size; the scrollable size lives on the container.
  Layer::setContentSize(size);
}

void ScrollView::setContentSize(Size size) {
  if (m_container) m_container->setContentSize(size);
}

Size ScrollView::contentSize() const { return m_container ? m_container->contentSize() : Size{}; }

void ScrollView::registerWithTouchDispatcher() {
  Director::shared().touchDispatcher().addTargetedDelegate(this, touchPriority(), false);
}

Point ScrollView::minContainerOffset() const {
  const Size content = contentSize();
  // Example: a view 200 high over content 500 high at scale 1 gives min y −300, where the
  // content's bottom meets the view's bottom.
  return {m_viewSize.width - content.width * m_container->scaleX(),
          m_viewSize.height - content.height * m_container->scaleY()};
}

Point ScrollView::maxContainerOffset() const { return {0, 0}; }

Point ScrollView::contentOffset() const { return m_container->position(); }

void ScrollView::setContentOffset(Point offset, bool) {
  if (!m_bounceable) {
    const Point lo = minContainerOffset(), hi = maxContainerOffset();
    offset.x = std::max(lo.x, std::min(hi.x, offset.x));
    offset.y = std::max(lo.y, std::min(hi.y, offset.y));
  }
  m_container->setPosition(offset);
  didScroll();
}

void ScrollView::didScroll() {
  if (m_delegate) m_delegate->scrollViewDidScroll(this);
}

void ScrollView::relocateContainer() {
  const Point lo = minContainerOffset(), hi = maxContainerOffset();
  const Point now = contentOffset();
  Point to = now;
  // Clamps only along the axes the direction allows.
  if (m_direction != Direction::Vertical) to.x = std::max(lo.x, std::min(hi.x, to.x));
  if (m_direction != Direction::Horizontal) to.y = std::max(lo.y, std::min(hi.y, to.y));
  // min above max (content smaller than the view) pins to min: the content's top stays in view.
  if (lo.y > hi.y && m_direction != Direction::Horizontal) to.y = lo.y;
  // Content narrower than the view pins to max x 0, which keeps its left edge at the view's left.
  if (lo.x > hi.x && m_direction != Direction::Vertical) to.x = hi.x;
  // Scrolls only when the position changes, so the delegate hears nothing when nothing moved.
  if (to != now) setContentOffset(to);
}

Rect ScrollView::viewRect() const {
  const Point origin = convertToWorldSpace({0, 0});
  const Point corner = convertToWorldSpace({m_viewSize.width, m_viewSize.height});
  return Rect(std::min(origin.x, corner.x), std::min(origin.y, corner.y), std::abs(corner.x - origin.x),
              std::abs(corner.y - origin.y));
}

bool ScrollView::isNodeVisible(const Node* node) const {
  if (!node) return false;
  return meets(viewRect(), windowBox(node));
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  if (child == m_container.get()) {
    Node::addChild(child, zOrder, tag);
    return;
  }
  m_container->addChild(child, zOrder, tag);
}

void ScrollView::addChildToView(Node* child, int zOrder, int tag) { Node::addChild(child, zOrder, tag); }

bool ScrollView::touchBegan(Touch* touch) {
  // A hidden ancestor makes the view refuse touches.
  for (const Node* n = this; n; n = n->parent()) {
    if (!n->isVisible()) return false;
  }
  // Only one touch is tracked; others are refused while m_touch is set.
  if (m_touch || !viewRect().contains(touch->location())) return false;
  m_touch = touch;
  m_touchPoint = convertToNodeSpace(touch->location());
  m_touchMoved = false;
  m_dragging = true;
  m_scrollDistance = {0, 0};
  // A new touch stops any running deceleration.
  unschedule(&ScrollView::deaccelerate);
  return true;
}

void ScrollView::touchMoved(Touch* touch) {
  if (touch != m_touch || !m_dragging) return;
  const Point now = convertToNodeSpace(touch->location());
  Point move{now.x - m_touchPoint.x, now.y - m_touchPoint.y};
  if (m_direction == Direction::Vertical) move.x = 0;
  if (m_direction == Direction::Horizontal) move.y = 0;
  // A 5-point tremble is ignored; once 7 points are passed, the whole move since touch-down
  // applies at once, and later moves apply without the threshold.
  if (!m_touchMoved && std::hypot(move.x, move.y) < kMoveThreshold) return;
  m_touchMoved = true;
  // The reference point moves with each accepted move, so each move is a delta from the last, and
  // the latest delta becomes the deceleration's starting step.
  m_touchPoint = now;
  m_scrollDistance = move;
  const Point offset = contentOffset();
  setContentOffset({offset.x + move.x, offset.y + move.y});
}

void ScrollView::touchEnded(Touch* touch) {
  if (touch != m_touch) return;
  m_touch = nullptr;
  if (m_touchMoved) {
    // A drag hands its last move to deaccelerate; a tap only snaps back into bounds.
    schedule(&ScrollView::deaccelerate);
  } else {
    relocateContainer();
  }
  m_dragging = false;
  m_touchMoved = false;
}

void ScrollView::touchCancelled(Touch* touch) {
  if (touch != m_touch) return;
  m_touch = nullptr;
  m_dragging = false;
  m_touchMoved = false;
  relocateContainer();
}

void ScrollView::deaccelerate(float) {
  // A new drag has taken over, so the deceleration ends without moving.
  if (m_dragging) {
    unschedule(&ScrollView::deaccelerate);
    return;
  }
  const Point lo = minContainerOffset(), hi = maxContainerOffset();
  const Point offset = contentOffset();
  Point to{offset.x + m_scrollDistance.x, offset.y + m_scrollDistance.y};
  m_scrollDistance.x *= kDecelerationRate;
  m_scrollDistance.y *= kDecelerationRate;
  // Measured on the unclamped target, so reaching an edge ends the deceleration even when
  // setContentOffset clamps it; min(lo, hi) covers content smaller than the view.
  const bool past = to.x < std::min(lo.x, hi.x) || to.x > hi.x || to.y < std::min(lo.y, hi.y) || to.y > hi.y;
  setContentOffset(to);
  if (past || (std::abs(m_scrollDistance.x) <= kStopDistance && std::abs(m_scrollDistance.y) <= kStopDistance)) {
    unschedule(&ScrollView::deaccelerate);
    // Brings a container that went past its bounds back inside them.
    relocateContainer();
  }
}

void ScrollView::visit() {
  RenderContext* context = RenderContext::current();
  // Without a current context there is nothing to draw into; a hidden view skips its children too.
  if (!m_visible || !context) return;
  if (!m_clipping) {
    Layer::visit();
    return;
  }
  const Rect view = viewRect();
  const float ratio = context->pixelRatio();
  // Floors the origin and ceils the size: x 10.3 points and width 100.2 at ratio 2 give x 20 and
  // width 201.
  GLint box[4] = {int(std::floor(view.minX() * ratio)), int(std::floor(view.minY() * ratio)),
                  int(std::ceil(view.size.width * ratio)), int(std::ceil(view.size.height * ratio))};
  const GLboolean enclosing = glIsEnabled(GL_SCISSOR_TEST);
  GLint outer[4] = {0, 0, 0, 0};
  // Intersects with the enclosing box so nested views never draw outside their parent's clip; no
  // overlap gives a box of size 0.
  if (enclosing) {
    glGetIntegerv(GL_SCISSOR_BOX, outer);
    const GLint x0 = std::max(box[0], outer[0]), y0 = std::max(box[1], outer[1]);
    const GLint x1 = std::min(box[0] + box[2], outer[0] + outer[2]);
    const GLint y1 = std::min(box[1] + box[3], outer[1] + outer[3]);
    box[0] = x0;
    box[1] = y0;
    box[2] = std::max(0, x1 - x0);
    box[3] = std::max(0, y1 - y0);
  } else {
    glEnable(GL_SCISSOR_TEST);
  }
  glScissor(box[0], box[1], box[2], box[3]);
  Layer::visit();
  // Puts back exactly the scissor state found, so enclosing views and the host are unaffected.
  if (enclosing) {
    glScissor(outer[0], outer[1], outer[2], outer[3]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

}  // namespace scene

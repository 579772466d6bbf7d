#pragma once
// A window onto a larger container. The view's own content size is its view size; the
// container's content size is what scrolls. The content offset is the container's position: per
// axis min = view - content and max = 0, so offset min.y shows the content's top.
//
// Touches: a targeted delegate at its own priority that claims, without swallowing, a touch
// inside its view rectangle while it and its ancestors are visible. A drag moves the content
// with the touch along the allowed direction; after release it decelerates on the scene clock
// and settles within [min, max]. Children added to the view go to the container.
//
// Drawing scissors to the view's window rectangle, within any enclosing scissor; without a
// current RenderContext nothing is drawn and no GL is called.

#include "Layer.h"
#include "RefPtr.h"
#include "ScrollViewDelegate.h"

namespace scene {

class ScrollView : public Layer {
 public:
  enum class Direction { Horizontal, Vertical, Both };

  // A layer for container when it is null; view size (200, 200) for create().
  static ScrollView* create(Size viewSize, Node* container = nullptr);
  static ScrollView* create();
  virtual bool initWithViewSize(Size viewSize, Node* container);
  bool init() override;

  void setViewSize(Size size);
  Size viewSize() const { return m_viewSize; }
  Node* container() const { return m_container.get(); }
  void setContainer(Node* container);
  // The container's content size.
  void setContentSize(Size size) override;
  Size contentSize() const;
  void setDirection(Direction direction) { m_direction = direction; }
  Direction direction() const { return m_direction; }
  void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
  ScrollViewDelegate* delegate() const { return m_delegate; }
  // Bounceable views may be dragged past their limits and spring back on release.
  void setBounceable(bool bounceable) { m_bounceable = bounceable; }
  bool isBounceable() const { return m_bounceable; }
  void setClippingToBounds(bool clipping) { m_clipping = clipping; }

  // Without animation: the container moves at once (clamped unless bounceable) and the delegate
  // hears scrollViewDidScroll.
  void setContentOffset(Point offset, bool animated = false);
  Point contentOffset() const;
  Point minContainerOffset() const;
  Point maxContainerOffset() const;
  // The node's box (in its parent's space, taken to window space) meets the view rectangle.
  bool isNodeVisible(const Node* node) const;
  bool isDragging() const { return m_dragging; }
  bool isTouchMoved() const { return m_touchMoved; }
  // The view rectangle in window points.
  Rect viewRect() const;

  void addChild(Node* child, int zOrder = 0, int tag = kInvalidTag) override;
  // Adds to the view itself, not the container: fixed parts such as a scroll bar.
  void addChildToView(Node* child, int zOrder, int tag);

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;
  void touchCancelled(Touch* touch) override;

  void visit() override;

 protected:
  ScrollView() = default;
  void registerWithTouchDispatcher() override;
  // Clamps the offset into [min, max].
  void relocateContainer();
  void deaccelerate(float dt);
  virtual void didScroll();

  Size m_viewSize;
  RefPtr<Node> m_container;
  Direction m_direction = Direction::Both;
  ScrollViewDelegate* m_delegate = nullptr;
  bool m_bounceable = true, m_clipping = true;
  bool m_dragging = false, m_touchMoved = false;
  const Touch* m_touch = nullptr;
  Point m_touchPoint, m_scrollDistance;
};

}  // namespace scene

#pragma once
// A node of the scene tree: position, anchor point, content size and scale (no rotation), a tag
// and a z-order. Children stay sorted by (z, order of arrival). visit() draws children with z < 0,
// then draw() in node space, then the rest; an invisible node skips its subtree.
//
// No GL header here: a Qt host includes this file.

#include <cstdint>
#include <vector>

#include "Geometry.h"
#include "Mat4.h"
#include "Ref.h"
#include "RefPtr.h"
#include "Scheduler.h"

namespace scene {

class Action;

class Node : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  static Node* create();
  virtual bool init() { return true; }
  ~Node() override;

  // Children.
  // Virtual so that a node can take children elsewhere (a scroll view into its container).
  virtual void addChild(Node* child, int zOrder = 0, int tag = kInvalidTag);
  // cleanup stops the child's actions and timers, recursively; without it they pause until it
  // enters the stage again.
  void removeChild(Node* child, bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  // The first child with the tag in drawing order, or null.
  Node* childByTag(int tag) const;
  void reorderChild(Node* child, int zOrder);
  const std::vector<RefPtr<Node>>& children() const { return m_children; }
  Node* parent() const { return m_parent; }

  // Geometry.
  // Every way of moving a node ends in the virtual setPosition(Point), so an override (a panel
  // carrying its tracking area along) sees actions and setPositionX alike.
  virtual void setPosition(Point p) { m_position = p; }
  void setPosition(float x, float y) { setPosition(Point{x, y}); }
  void setPositionX(float x) { setPosition(Point{x, m_position.y}); }
  void setPositionY(float y) { setPosition(Point{m_position.x, y}); }
  Point position() const { return m_position; }
  void setAnchorPoint(Point p) { m_anchor = p; }
  Point anchorPoint() const { return m_anchor; }
  virtual void setContentSize(Size size) { m_contentSize = size; }
  Size contentSize() const { return m_contentSize; }
  void setScale(float s) { m_scaleX = m_scaleY = s; }
  void setScaleX(float s) { m_scaleX = s; }
  void setScaleY(float s) { m_scaleY = s; }
  float scaleX() const { return m_scaleX; }
  float scaleY() const { return m_scaleY; }
  // The rectangle the node covers in its parent's space.
  Rect boundingBox() const;

  virtual void setVisible(bool visible) { m_visible = visible; }
  bool isVisible() const { return m_visible; }
  void setTag(int tag) { m_tag = tag; }
  int tag() const { return m_tag; }
  int zOrder() const { return m_zOrder; }
  bool isRunning() const { return m_running; }

  // Transforms: node space to parent space, and to and from world (window) space.
  Mat4 nodeToParentTransform() const;
  Mat4 nodeToWorldTransform() const;
  Point convertToWorldSpace(Point nodePoint) const;
  Point convertToNodeSpace(Point worldPoint) const;

  // Stage.
  virtual void onEnter();
  virtual void onExit();
  // Stops actions and timers of this node and its subtree.
  virtual void cleanup();

  // Drawing, with the node's transform on the model-view stack.
  virtual void visit();
  virtual void draw() {}

  // Actions and timers; they wait while the node is off stage.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  // The first running action with the tag, or null; stopping takes out that one only.
  void stopActionByTag(int tag);
  Action* actionByTag(int tag) const;
  std::size_t numberOfRunningActions() const;
  template <class T>
  void schedule(void (T::*callback)(float), float interval = 0, unsigned repeat = kRepeatForever, float delay = 0) {
    scheduler().schedule(static_cast<T*>(this), callback, interval, repeat, delay, !m_running);
  }
  template <class T>
  void scheduleOnce(void (T::*callback)(float), float delay) {
    schedule(callback, 0, 0, delay);
  }
  template <class T>
  void unschedule(void (T::*callback)(float)) {
    scheduler().unschedule(static_cast<T*>(this), callback);
  }
  void unscheduleAllSelectors();

 protected:
  Node() = default;
  static Scheduler& scheduler();

  Point m_position;
  Point m_anchor;
  Size m_contentSize;
  float m_scaleX = 1, m_scaleY = 1;
  bool m_visible = true;
  bool m_running = false;

 private:
  void insertChild(Node* child, int zOrder);
  void detachChild(std::size_t index, bool cleanup);

  int m_tag = kInvalidTag;
  int m_zOrder = 0;
  std::uint64_t m_arrival = 0;
  Node* m_parent = nullptr;
  std::vector<RefPtr<Node>> m_children;
};

}  // namespace scene

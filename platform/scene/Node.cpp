/*
 * A scene-graph node. It keeps its children sorted by z order, with insertion order kept among
 * equal z, and holds each child by RefPtr. The running flag, the director's scheduler and the
 * action manager are kept in step through onEnter and onExit, which are passed down the tree.
 * visit pushes the node's transform onto the context's model-view stack. It draws children with
 * negative z first, then the node itself, then the remaining children. Position, anchor and scale
 * define both the matrix transforms and the matrix-free coordinate conversions.
 */
#include "Node.h"

#include <algorithm>
#include <cassert>

#include "Action.h"
#include "Director.h"
#include "MatrixStack.h"
#include "RenderContext.h"

namespace scene {

namespace {
// Increases with each insertion, so every child gets a distinct arrival number.
std::uint64_t g_arrival = 0;

}  // namespace

Node* Node::create() { return autoreleased(new Node); }

Node::~Node() {
  // Parent pointers would otherwise refer to a destroyed node.
  for (auto& child : m_children) child->m_parent = nullptr;
}

Scheduler& Node::scheduler() { return Director::shared().scheduler(); }

void Node::insertChild(Node* child, int zOrder) {
  child->m_zOrder = zOrder;
  child->m_arrival = ++g_arrival;
  // upper_bound places the new child after every sibling with the same z, so equal z keeps the
  // order of arrival.
  auto at = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                             [](int z, const RefPtr<Node>& c) { return z < c->m_zOrder; });
  m_children.insert(at, RefPtr<Node>(child));
}

void Node::addChild(Node* child, int zOrder, int tag) {
  assert(child && !child->m_parent && "child already has a parent");
  if (!child || child->m_parent) return;
  // kInvalidTag keeps the child's existing tag.
  if (tag != kInvalidTag) child->m_tag = tag;
  insertChild(child, zOrder);
  child->m_parent = this;
  if (m_running) child->onEnter();
}

void Node::detachChild(std::size_t index, bool cleanup) {
  // The local RefPtr keeps the child alive through onExit, cleanup and erase.
  RefPtr<Node> child = m_children[index];
  if (m_running) child->onExit();
  // Runs after onExit, so actions and schedules are paused before they are removed.
  if (cleanup) child->cleanup();
  child->m_parent = nullptr;
  // onExit may have changed the list: find the child again.
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
}

void Node::removeChild(Node* child, bool cleanup) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
  if (it != m_children.end()) detachChild(std::size_t(it - m_children.begin()), cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  while (!m_children.empty()) detachChild(m_children.size() - 1, cleanup);
}

Node* Node::childByTag(int tag) const {
  for (const auto& child : m_children) {
    // Returns the first match in z order when tags repeat.
    if (child->m_tag == tag) return child.get();
  }
  return nullptr;
}

void Node::reorderChild(Node* child, int zOrder) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
  if (it == m_children.end()) return;
  // Keeps the child alive between erase and reinsert. The child gets a new arrival and goes last
  // among its new z.
  RefPtr<Node> keep = *it;
  m_children.erase(it);
  insertChild(child, zOrder);
}

Rect Node::boundingBox() const {
  // The parent transform without matrices (no rotation): p goes to position + scale * (p - anchor
  // * size). Hit tests run this for every widget a touch passes.
  const float ax = m_anchor.x * m_contentSize.width, ay = m_anchor.y * m_contentSize.height;
  // With position (100, 50), anchor (0.5, 0.5), size (40, 20) and scale 2: ax = 20, ay = 10. The
  // corners are (60, 30) and (140, 70), giving Rect(60, 30, 80, 40).
  const Point a{m_position.x - m_scaleX * ax, m_position.y - m_scaleY * ay};
  const Point b{m_position.x + m_scaleX * (m_contentSize.width - ax),
                m_position.y + m_scaleY * (m_contentSize.height - ay)};
  // min and abs keep the width and height positive under negative scale.
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Mat4 Node::nodeToParentTransform() const {
  // Right to left: the anchor point moves to the origin, then the node is scaled, then moved to
  // its position.
  return Mat4::translation(m_position.x, m_position.y) * Mat4::scaling(m_scaleX, m_scaleY) *
         Mat4::translation(-m_anchor.x * m_contentSize.width, -m_anchor.y * m_contentSize.height);
}

Mat4 Node::nodeToWorldTransform() const {
  Mat4 m = nodeToParentTransform();
  // Each ancestor's transform is applied on the left, walking up to the root.
  for (const Node* p = m_parent; p; p = p->m_parent) m = p->nodeToParentTransform() * m;
  return m;
}

namespace {

// Node space to world space without rotation: world = scale * p + offset, per axis.
struct AxisScale {
  float sx = 1, sy = 1, tx = 0, ty = 0;
};

AxisScale worldScale(const Node* node) {
  AxisScale total;
  for (const Node* n = node; n; n = n->parent()) {
    const Point pos = n->position(), anchor = n->anchorPoint();
    const Size size = n->contentSize();
    const float sx = n->scaleX(), sy = n->scaleY();
    const float ox = pos.x - sx * anchor.x * size.width, oy = pos.y - sy * anchor.y * size.height;
    // Folds this level in after the levels below: the accumulated scale and offset are multiplied
    // by this node's scale, then this node's offset is added.
    total = {sx * total.sx, sy * total.sy, sx * total.tx + ox, sy * total.ty + oy};
  }
  return total;
}

}  // namespace

Point Node::convertToWorldSpace(Point nodePoint) const {
  const AxisScale a = worldScale(this);
  return {a.sx * nodePoint.x + a.tx, a.sy * nodePoint.y + a.ty};
}

Point Node::convertToNodeSpace(Point worldPoint) const {
  const AxisScale a = worldScale(this);
  // An axis with zero scale maps to 0 instead of dividing.
  return {a.sx != 0 ? (worldPoint.x - a.tx) / a.sx : 0, a.sy != 0 ? (worldPoint.y - a.ty) / a.sy : 0};
}

void Node::onEnter() {
  // Set before the children enter, so their addChild calls see a running parent.
  m_running = true;
  Director::shared().scheduler().resumeTarget(this);
  Director::shared().actionManager().resumeTarget(this);
  // A copy, because an onEnter may add or remove children. The parent check skips children removed
  // meanwhile.
  const std::vector<RefPtr<Node>> children = m_children;
  for (const auto& child : children) {
    if (child->m_parent == this) child->onEnter();
  }
}

void Node::onExit() {
  // Pauses before clearing the running flag, in the reverse order of onEnter.
  Director::shared().scheduler().pauseTarget(this);
  Director::shared().actionManager().pauseTarget(this);
  m_running = false;
  const std::vector<RefPtr<Node>> children = m_children;
  for (const auto& child : children) {
    if (child->m_parent == this) child->onExit();
  }
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  const std::vector<RefPtr<Node>> children = m_children;
  for (const auto& child : children) child->cleanup();
}

void Node::visit() {
  if (!m_visible) return;
  RenderContext* context = RenderContext::current();
  // Without a current context, nothing in this subtree is drawn.
  if (!context) return;
  MatrixStack& modelView = context->modelView();
  modelView.push();
  modelView.multiply(nodeToParentTransform());
  const std::vector<RefPtr<Node>> children = m_children;
  std::size_t i = 0;
  // Negative z children draw behind the node. Zero and above draw after it.
  for (; i < children.size() && children[i]->m_zOrder < 0; ++i) children[i]->visit();
  draw();
  for (; i < children.size(); ++i) children[i]->visit();
  modelView.pop();
}

Action* Node::runAction(Action* action) {
  // Actions added to a node that is not running start paused, and onEnter resumes them.
  Director::shared().actionManager().addAction(action, this, !m_running);
  return action;
}

void Node::stopAllActions() { Director::shared().actionManager().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { Director::shared().actionManager().removeAction(action); }

void Node::stopActionByTag(int tag) {
  if (Action* action = actionByTag(tag)) stopAction(action);
}

Action* Node::actionByTag(int tag) const { return Director::shared().actionManager().actionByTag(tag, this); }

std::size_t Node::numberOfRunningActions() const {
  return Director::shared().actionManager().numberOfRunningActionsInTarget(this);
}

void Node::unscheduleAllSelectors() { Director::shared().scheduler().unscheduleAllForTarget(this); }

}  // namespace scene

#pragma once
// Actions change a node over time; the action manager steps them each frame. A finite action
// is done once its elapsed time reaches its duration (less the scheduler's tolerance).

#include "Ref.h"

namespace scene {

class Node;

class Action : public Ref {
 public:
  virtual void startWithTarget(Node* target) { m_target = target; }
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  virtual bool isDone() const = 0;
  // Called when the action is removed, finished or not.
  virtual void stop() { m_target = nullptr; }
  Node* target() const { return m_target; }
  // A tag lets its node find or stop this one action among others.
  static constexpr int kInvalidTag = -1;
  void setTag(int tag) { m_tag = tag; }
  int tag() const { return m_tag; }

 protected:
  Node* m_target = nullptr;

 private:
  int m_tag = kInvalidTag;
};

class FiniteTimeAction : public Action {
 public:
  float duration() const { return m_duration; }
  // Time past the duration after the step that finished the action.
  virtual double overshoot() const = 0;

 protected:
  explicit FiniteTimeAction(float duration) : m_duration(duration) {}
  float m_duration;
};

// Runs over its duration, calling update with the fraction of it done (0 to 1).
class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  double overshoot() const override;
  double elapsed() const { return m_elapsed; }

 protected:
  explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
  virtual void update(float fraction) = 0;
  double m_elapsed = 0;
};

}  // namespace scene

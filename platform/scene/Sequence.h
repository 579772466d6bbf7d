#pragma once
// Runs actions one after another; the next starts in the frame the previous ends, with the time
// left over from that frame.

#include <initializer_list>
#include <vector>

#include "Action.h"
#include "RefPtr.h"

namespace scene {

class Sequence : public FiniteTimeAction {
 public:
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
    return autoreleased(new Sequence(actions));
  }

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return m_current >= m_actions.size(); }
  void stop() override;
  double overshoot() const override { return m_overshoot; }

 private:
  explicit Sequence(std::initializer_list<FiniteTimeAction*> actions);

  std::vector<RefPtr<FiniteTimeAction>> m_actions;
  std::size_t m_current = 0;
  double m_overshoot = 0;
};

}  // namespace scene

#pragma once
// Steps the running actions of every node once a frame; finished actions are stopped and
// dropped. Holds a reference to each action and its node while it runs.

#include <memory>
#include <vector>

#include "RefPtr.h"

namespace scene {

class Action;
class Node;

class ActionManager {
 public:
  void addAction(Action* action, Node* target, bool paused);
  void removeAction(Action* action);
  void removeAllActionsFromTarget(const Node* target);
  void removeAllActions();
  void pauseTarget(const Node* target);
  void resumeTarget(const Node* target);
  std::size_t numberOfRunningActionsInTarget(const Node* target) const;
  // The oldest running action of the target with the tag, or null.
  Action* actionByTag(int tag, const Node* target) const;

  // True when an action stepped.
  bool update(float dt);

 private:
  struct Entry {
    RefPtr<Action> action;
    RefPtr<Node> target;
    bool paused;
    bool removed = false;
    bool fresh = true;
  };
  void collect();

  std::vector<std::shared_ptr<Entry>> m_entries;
  bool m_updating = false;
};

}  // namespace scene

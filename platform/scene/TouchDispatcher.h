#pragma once
// Hands touches to delegates by priority, lower first; among equal priorities the newest
// registration first (registering again counts as new). Began asks the targeted delegates in
// order until one claims and swallows; the later phases reach each claimer in order, stopping at
// a swallowing one; standard delegates get what nobody swallowed. Delegates added during a
// dispatch take part from the next one; removed ones are not called again. The dispatcher holds
// a reference to each delegate that is a Ref.

#include <cstdint>
#include <memory>
#include <vector>

#include "RefPtr.h"

namespace scene {

class Set;
class Touch;
class TouchDelegate;

class TouchDispatcher {
 public:
  enum class Phase { Began, Moved, Ended, Cancelled };

  void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
  void addStandardDelegate(TouchDelegate* delegate, int priority);
  void removeDelegate(TouchDelegate* delegate);
  void removeAllDelegates();
  bool hasDelegate(const TouchDelegate* delegate) const;

  // touches: a set of Touch objects.
  void dispatch(Phase phase, Set* touches);

 private:
  struct Entry {
    TouchDelegate* delegate;
    RefPtr<Ref> holder;
    int priority;
    bool targeted;
    bool swallows;
    std::uint64_t order;
    bool removed = false;
    std::vector<const Touch*> claimed;
  };

  void insert(std::unique_ptr<Entry> entry);
  // After the outermost dispatch: drop removed entries, insert those added meanwhile.
  void settle();

  std::vector<std::unique_ptr<Entry>> m_entries;  // in dispatch order
  std::vector<std::unique_ptr<Entry>> m_pending;  // added during a dispatch
  std::uint64_t m_order = 0;
  int m_dispatching = 0;
  bool m_unsettled = false;  // an entry was removed or is pending since the last settle
};

}  // namespace scene

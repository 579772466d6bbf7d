/*
 * Runs timers held as shared pointers in m_timers. Removal never erases during a walk: markRemoved
 * flags a timer and queues its target, and settle releases the queued targets and erases flagged
 * timers once update is not running. update walks only the timers present when it began and skips
 * timers added during that update. At its end, update clears the fresh flags.
 */
#include "Scheduler.h"

#include <algorithm>

namespace scene {

void Scheduler::add(Ref* target, const Key& key, std::function<void(float)> callback, float interval,
                    unsigned repeat, float delay, bool paused) {
  // Drops any existing timer for the same pair, and its retain, so each pair has at most one live
  // timer.
  remove(target, key);
  target->retain();
  auto timer = std::make_shared<Timer>(Timer{target, key, std::move(callback), std::max(interval, 0.0f), repeat,
                                             delay, paused, delay > 0});
  // A timer added inside update waits until the next update; one added outside it can fire on the
  // next update.
  timer->fresh = m_updating;
  m_timers.push_back(std::move(timer));
}

void Scheduler::markRemoved(Timer& timer) {
  // Stops a target from being queued twice, which would release it twice.
  if (timer.removed) return;
  timer.removed = true;
  m_releases.push_back(timer.target);
}

// A release can destroy its target, and a destructor may call back in (unschedule, schedule):
// the loops only mark, and the targets go once no loop walks the list.
void Scheduler::settle() {
  // A release may reenter through a destructor; the inner call returns at once, and the outer loop
  // handles whatever it queued.
  if (m_settling) return;
  m_settling = true;
  while (!m_releases.empty()) {
    // While update runs, erasing would shift the indices it walks, so collection waits for it to
    // finish.
    if (!m_updating) collect();
    std::vector<Ref*> releases;
    // Swapping first lets destructors queue new releases into an empty list, which the while loop
    // then takes.
    releases.swap(m_releases);
    for (Ref* target : releases) target->release();
  }
  if (!m_updating) collect();
  m_settling = false;
}

void Scheduler::remove(const Ref* target, const Key& key) {
  for (auto& timer : m_timers) {
    if (!timer->removed && timer->target == target && timer->key == key) markRemoved(*timer);
  }
  settle();
}

const Scheduler::Timer* Scheduler::find(const Ref* target, const Key& key) const {
  for (const auto& timer : m_timers) {
    if (!timer->removed && timer->target == target && timer->key == key) return timer.get();
  }
  return nullptr;
}

void Scheduler::unscheduleAllForTarget(const Ref* target) {
  for (auto& timer : m_timers) {
    // Also matches timers that are already removed; markRemoved ignores those.
    if (timer->target == target) markRemoved(*timer);
  }
  settle();
}

void Scheduler::unscheduleAll() {
  for (auto& timer : m_timers) markRemoved(*timer);
  settle();
}

void Scheduler::pauseTarget(const Ref* target) {
  for (auto& timer : m_timers) {
    if (timer->target == target) timer->paused = true;
  }
}

void Scheduler::resumeTarget(const Ref* target) {
  for (auto& timer : m_timers) {
    if (timer->target == target) timer->paused = false;
  }
}

void Scheduler::collect() { std::erase_if(m_timers, [](const auto& timer) { return timer->removed; }); }

bool Scheduler::update(float dt) {
  m_updating = true;
  bool fired = false;
  // Callbacks may add timers (kept for the next update) or remove any.
  const std::size_t count = m_timers.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Holding a copy keeps the timer alive when a callback appends to m_timers and the vector
    // reallocates.
    const std::shared_ptr<Timer> timer = m_timers[i];
    if (timer->removed || timer->paused || timer->fresh) continue;
    timer->elapsed += dt;
    const double due = timer->useDelay ? timer->delay : timer->interval;
    // Three frames at dt 1/30 meet a 0.1 s interval even when the sum comes out a hair under 0.1.
    if (timer->elapsed < due - kTolerance) continue;
    const float elapsed = float(timer->elapsed);
    // Resets to 0 instead of subtracting the interval, so a late frame neither catches up missed
    // calls nor brings the next one early.
    timer->elapsed = 0;
    timer->useDelay = false;
    ++timer->calls;
    fired = true;
    // With repeat 2, calls 1 and 2 leave the timer, and call 3 is the last because 3 > 2: three
    // calls in all.
    const bool last = timer->repeat != kRepeatForever && timer->calls > timer->repeat;
    // Keep the target alive through its own callback even when the callback unschedules it.
    Ref* target = timer->target;
    target->retain();
    // The last timer is removed before its callback runs, so the callback can schedule the same
    // pair again without losing the new timer.
    if (last) {
      markRemoved(*timer);
      settle();
    }
    timer->callback(elapsed);
    target->release();
  }
  // Timers added during this update can fire from the next one.
  for (auto& timer : m_timers) timer->fresh = false;
  m_updating = false;
  // Releases deferred during the walk run now, and removed timers are erased.
  settle();
  return fired;
}

}  // namespace scene

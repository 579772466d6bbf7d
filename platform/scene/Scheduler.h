#pragma once
// Timers keyed by (target, callback). A timer first fires when its delay (else its interval) has
// elapsed, then at each interval, at most once a frame and without catching up; interval 0 fires
// every frame. repeat n gives n + 1 calls (kRepeatForever: no end); the last call removes it.
// Scheduling an existing (target, callback) replaces it with elapsed 0. Timers added during an
// update start with the next one; unscheduling from a callback, or from the destructor of a
// target being released, is safe. Targets are retained.

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Ref.h"

namespace scene {

inline constexpr unsigned kRepeatForever = UINT_MAX - 1;

class Scheduler {
 public:
  // A timer or action is due this much before its time: n frames of 1/30 s make n/30 s.
  static constexpr double kTolerance = 1e-4;

  template <class T>
  void schedule(T* target, void (T::*callback)(float), float interval, unsigned repeat, float delay,
                bool paused) {
    add(target, keyOf(callback), [target, callback](float dt) { (target->*callback)(dt); }, interval, repeat,
        delay, paused);
  }
  template <class T>
  void unschedule(T* target, void (T::*callback)(float)) {
    remove(target, keyOf(callback));
  }
  template <class T>
  bool isScheduled(T* target, void (T::*callback)(float)) const {
    return find(target, keyOf(callback)) != nullptr;
  }

  void unscheduleAllForTarget(const Ref* target);
  void unscheduleAll();
  void pauseTarget(const Ref* target);
  void resumeTarget(const Ref* target);

  // True when a timer fired.
  bool update(float dt);

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Timer {
    Ref* target;
    Key key;
    std::function<void(float)> callback;
    float interval;
    unsigned repeat;
    float delay;
    bool paused;
    bool useDelay;
    bool removed = false;
    bool fresh = true;
    unsigned calls = 0;
    double elapsed = 0;
  };

  template <class F>
  static Key keyOf(F callback) {
    static_assert(sizeof(F) <= sizeof(Key));
    Key key{};
    std::memcpy(key.data(), &callback, sizeof(F));
    return key;
  }
  void add(Ref* target, const Key& key, std::function<void(float)> callback, float interval, unsigned repeat,
           float delay, bool paused);
  void remove(const Ref* target, const Key& key);
  const Timer* find(const Ref* target, const Key& key) const;
  void markRemoved(Timer& timer);
  void settle();
  void collect();

  std::vector<std::shared_ptr<Timer>> m_timers;
  std::vector<Ref*> m_releases;  // targets of timers marked removed, not yet released
  bool m_updating = false;
  bool m_settling = false;
};

}  // namespace scene

#pragma once
// The widgets' stand-in for benchmarks of the focus engine without widgets: the worker's
// hand-overs are parked on the engine, and the main thread, pump(), drains whenever woken.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "QuietScribbleHost.h"
#include "ScribbleEngine.h"

class EngineBenchHost final : public QuietScribbleHost {
 public:
  ScribbleEngine* engine = nullptr;
  std::string folder;

  void postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) override {
    engine->parkCutOut(std::move(cutOut), number);
    wakeMain();
  }
  void postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) override {
    engine->parkTrimapMask(std::move(mask), number);
    wakeMain();
  }
  void wakeMain() override {
    {
      std::lock_guard lock(m_mutex);
      m_woken = true;
    }
    m_wake.notify_one();
  }
  std::string photoResizeFolder() override { return folder; }

  // Drains the hand-overs until done() holds.
  template <typename Done>
  void pump(Done done) {
    for (;;) {
      engine->drainHandOvers();
      if (done()) return;
      std::unique_lock lock(m_mutex);
      m_wake.wait_for(lock, std::chrono::milliseconds(2), [&] { return m_woken; });
      m_woken = false;
    }
  }
  void pumpUntilIdle() {
    pump([&] { return engine->isEndThreadStatus(); });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_woken = false;
};

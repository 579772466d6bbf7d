#include "FocusWorker.h"

#include <system_error>

FocusWorker::FocusWorker(RunJob run) : m_run(std::move(run)) {
  try {
    m_thread = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    // started() tells the owner; it refuses every import then.
  }
}

FocusWorker::~FocusWorker() { finish(); }

void FocusWorker::push(const FocusRequest& request) {
  {
    std::lock_guard lock(m_mutex);
    // Checked and queued in one step. A request that reads the number just before a newer one is
    // taken still lands ahead of that one's request, or is cleared by its stop.
    if (request.number < m_newest.load()) return;
    m_queue.push_back(request);
  }
  m_wake.notify_one();
}

bool FocusWorker::clearQueue() {
  std::lock_guard lock(m_mutex);
  m_queue.clear();
  return m_busy;
}

void FocusWorker::waitUntilIdle() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return !m_busy; });
}

bool FocusWorker::isIdle() const {
  std::lock_guard lock(m_mutex);
  return !m_busy && m_queue.empty();
}

void FocusWorker::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_exit = true;
    m_queue.clear();
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void FocusWorker::loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_exit || !m_queue.empty(); });
    if (m_exit) return;
    // Only the newest request runs; those queued before it are dropped.
    const FocusRequest request = m_queue.back();
    m_queue.clear();
    m_busy = true;
    lock.unlock();
    m_run(request);
    lock.lock();
    m_busy = false;
    m_idle.notify_all();
  }
}

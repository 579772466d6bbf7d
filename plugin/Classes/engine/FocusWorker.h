#pragma once
// The focus engine's one worker thread and its request queue, where the newest request wins.
//
// Every request carries a number. The main thread takes a new number for each stop, cancel and
// request it makes (takeNumber), before it raises any stop flag; a job's follow-ups keep the
// number of the job that queues them. A push refuses a request whose number is no longer the
// newest, in the same step under the mutex: a job's follow-up that lost a race with a newer
// request never lands behind it. The queue thus holds its requests in number order: when the
// worker takes requests it runs only the last one queued (the newest) and drops the others. A
// job whose number is no longer the newest ends at its next check. So a stop that lands between
// a request being taken and its job clearing the stop flags is not lost: the job sees the newer
// number.
//
// Threads: push, takeNumber, newestNumber and isNewest from any thread; clearQueue,
// waitUntilIdle and finish from the thread that owns the worker (the main thread). Waits are
// condition-variable waits, never polls.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "FocusRect.h"

struct FocusRequest {
  int code = 0;
  std::uint64_t number = 0;
  // The cut rectangle measured from the marker on the main thread when the request was made.
  std::optional<FocusRect> cutRect;
};

class FocusWorker {
 public:
  using RunJob = std::function<void(const FocusRequest&)>;

  // Starts the thread; started() is false when it could not be.
  explicit FocusWorker(RunJob run);
  // finish()
  ~FocusWorker();
  FocusWorker(const FocusWorker&) = delete;
  FocusWorker& operator=(const FocusWorker&) = delete;

  bool started() const { return m_thread.joinable(); }

  std::uint64_t takeNumber() { return m_newest.fetch_add(1) + 1; }
  std::uint64_t newestNumber() const { return m_newest.load(); }
  bool isNewest(std::uint64_t number) const { return number == m_newest.load(); }

  // Appends a request and wakes the worker; queues nothing when a newer number exists.
  void push(const FocusRequest& request);
  // Empties the queue and tells, in the same step, whether a job is running: a cancel then finds
  // a request either still queued or taken and running, never in between.
  bool clearQueue();
  // Returns once no job runs.
  void waitUntilIdle();
  // True while no job runs and none waits.
  bool isIdle() const;
  // Lets the running job end (the caller has stopped it), ends the loop and joins the thread.
  void finish();

 private:
  void loop();

  RunJob m_run;
  std::atomic<std::uint64_t> m_newest{0};
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // a request or the end
  std::condition_variable m_idle;  // a job ended
  std::vector<FocusRequest> m_queue;
  bool m_busy = false;
  bool m_exit = false;
  std::thread m_thread;
};

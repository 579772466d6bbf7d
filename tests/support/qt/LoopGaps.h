#pragma once
// Whether this thread's event loop was held waiting: a short timer ticks while the loop turns, and
// between two ticks (or between start(), a tick and end()) the thread either ran (the loop's own
// work: drawing a frame, say), waited for a core (other work on a shared machine), or slept. Past
// the timer's few milliseconds, sleeping means the loop waited on something (a lock, a socket, a
// process) instead of turning. The kernel's account of the thread's running and run-queue time
// tells the three apart, so the measure holds however busy the machine is. Software GL must draw on
// the calling thread (LP_NUM_THREADS=0): its own threads' waits for a core would show as sleep.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <fstream>

namespace test {

class LoopGaps {
 public:
  LoopGaps() {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
  }

  void start() {
    m_clock.start();
    m_last = now();
    m_longestWait = m_longestGap = 0;
    m_ticks = 0;
    m_timer.start(5);
  }
  // Ends the measurement at this point; the timer stops.
  void end() {
    measure();
    m_timer.stop();
  }

  // The longest the loop slept between two turns, in milliseconds; and the longest time between
  // turns on the clock on the wall, running and waiting for a core included.
  double longestWaitMs() const { return double(m_longestWait) / 1e6; }
  double longestGapMs() const { return double(m_longestGap) / 1e6; }
  int ticks() const { return m_ticks; }

 private:
  struct Point {
    std::int64_t wallNs = 0, runningNs = 0, queuedNs = 0;
  };

  // schedstat: nanoseconds this thread has run, and waited on a run queue.
  Point now() const {
    Point point{m_clock.nsecsElapsed()};
    std::ifstream("/proc/thread-self/schedstat") >> point.runningNs >> point.queuedNs;
    return point;
  }
  void tick() {
    measure();
    ++m_ticks;
  }
  void measure() {
    const Point point = now();
    const std::int64_t gap = point.wallNs - m_last.wallNs;
    const std::int64_t slept = gap - (point.runningNs - m_last.runningNs) - (point.queuedNs - m_last.queuedNs);
    m_longestGap = std::max(m_longestGap, gap);
    m_longestWait = std::max(m_longestWait, slept);
    m_last = point;
  }

  QTimer m_timer;
  QElapsedTimer m_clock;
  Point m_last;
  std::int64_t m_longestWait = 0, m_longestGap = 0;
  int m_ticks = 0;
};

}  // namespace test

#pragma once
// Event-loop waits for the window benchmarks: asleep while nothing happens, so a span measured
// does not spin on its own.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace bench {

// The event loop for ms.
inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Polls every millisecond until done or the limit.
template <typename Done>
bool spinUntil(Done done, int limitMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limitMs) return false;
    spin(1);
  }
  return true;
}

}  // namespace bench

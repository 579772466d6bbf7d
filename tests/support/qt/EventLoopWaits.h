#pragma once
// Waits in widget tests that hold on a machine busy with other work.

#include <QCoreApplication>
#include <QTest>

#include "TimeLimits.h"

namespace test {

// Runs the event loop for `ms` and then once more: every timer that was due within `ms` has run,
// however late a busy machine let this thread back in. What is still missing then never comes
// from such a timer.
inline void runEventLoopFor(int ms) {
  QTest::qWait(ms);
  QCoreApplication::processEvents();
}

}  // namespace test

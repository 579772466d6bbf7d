#pragma once
// Waiting, in a plug-in window test, for the focus worker to settle.

#include <QElapsedTimer>
#include <QTest>
#include <functional>

#include "ScribbleView.h"

// Idle: the worker has had nothing to do and nothing parked for half a second (timers included).
// `meanwhile` runs between the polls (a test that turns the frame loop by hand turns it there).
inline bool waitUntilWorkerIdle(const ScribbleView* scribble, int timeoutMs = 180000,
                                const std::function<void()>& meanwhile = {}) {
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer quiet;
  quiet.start();
  while (clock.elapsed() < timeoutMs) {
    if (meanwhile) meanwhile();
    QTest::qWait(20);
    if (!scribble->isEndThreadStatus()) quiet.restart();
    if (quiet.elapsed() > 600) return true;
  }
  return false;
}

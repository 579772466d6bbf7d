#pragma once
// Waiting, in a window benchmark, until the painting view has nothing left to draw: it has drawn a
// frame, and its loop has since turned a few times without asking for another.

#include "CIEAGLView.h"
#include "EventLoopSpin.h"

namespace bench {

// False when the loop still asks for frames after limitMs.
inline bool paintingViewQuiet(const CIEAGLView* view, int limitMs = 60000) {
  quint64 ticks = view->tickCount(), requests = view->frameRequests();
  return spinUntil([&] {
    if (view->frameCount() == 0 || view->frameRequests() != requests) {
      ticks = view->tickCount();
      requests = view->frameRequests();
      return false;
    }
    return view->tickCount() >= ticks + 3;
  }, limitMs);
}

}  // namespace bench

#pragma once
// Refresh steps until the canvas shows its current view, as the host's frames would run them.

#include <chrono>
#include <thread>

#include "PaintCanvas.h"

inline void refreshUntilDone(CPaintCanvas& canvas) {
  while (canvas.GetDisplayState() != kDisplayDone) {
    canvas.RefreshDisplay();
    if (canvas.GetDisplayState() != kDisplayDone)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

#pragma once
// What the focus engine needs of the widgets around it: the scribble view implements it and
// outlives the engine's use of it.
//
// Threads: the two post functions run on the worker (they are the matting callbacks'
// notifications); wakeMain and photoResizeFolder on any thread; everything else on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "FocusImage.h"
#include "FocusRect.h"
#include "TrimapMask.h"

class ScribbleHost {
 public:
  // ---- worker -----------------------------------------------------------------------------------
  // "displayMattImage" and "refreshTrimapMask" with the payload and its request's number. Their
  // observers park the payload (ScribbleEngine::parkCutOut, parkTrimapMask) and wake the main
  // thread; nothing waits.
  virtual void postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) = 0;
  virtual void postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) = 0;

  // ---- any thread -------------------------------------------------------------------------------
  // Has the main thread call ScribbleEngine::drainHandOvers soon; never blocks.
  virtual void wakeMain() = 0;

  // The plug-in's "PhotoImage_Resize" working folder, made (mode 0700) on first use; "" when it
  // cannot be. Also on an import's own thread.
  virtual std::string photoResizeFolder() = 0;

  // ---- main thread ------------------------------------------------------------------------------
  // The brush radius slider's value, when the slider exists.
  virtual std::optional<float> radiusSliderValue() = 0;
  // "setZoom" and "refreshInfoStatus" (the status line).
  virtual void postZoomChanged() = 0;
  virtual void postInfoStatus(const std::string& text) = 0;
  // The photo's rectangle in the scribble view changed: the outlines view follows while shown.
  virtual void imageRectChanged(const FocusRect& rectInView) = 0;
  // The outlines picture (ScribbleEngine::contourImage) was replaced or dropped: shown at once
  // while the outlines view is visible.
  virtual void contourImageChanged() = 0;
  virtual void hideOutlines() = 0;
  // Calls `call` once after `seconds` on the main thread, unless the view goes first.
  virtual void scheduleAfter(double seconds, std::function<void()> call) = 0;
  // A stroke, clearing, blur type or undo the working document could not store and took back (or
  // did not begin): the text says what and why, for the "Attention" alert.
  virtual void workNotStored(const std::string& text) = 0;

 protected:
  ~ScribbleHost() = default;
};
